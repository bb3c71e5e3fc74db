#include "settings/Settings.h"

#include "settings/OptionStore.h"
#include "platform/Error.h"
#include "platform/UserStore.h"
#include "platform/Folders.h"
#include "texts/Messages.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder outputs go to when none usable is stored.
QString OutputFolderOr(const QString& stored) {
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    const QString music = GetMusicFolder();
    return music.isEmpty() ? QDir::homePath() + '/' : music;
}

template <typename Write> StoreError Stored(Write write) {
    // The registry-style writes pass over a store they cannot open (a folder
    // in its place, no rights, a read-only folder) without a word; the user
    // must hear of it, as of any other refused write.
    platform::UserStore store;
    if (!store.openKey(OptionsKey))
        return Text(Msg::StoreNotWritable).arg(platform::UserStore::defaultPath());
    try {
        write();
        return std::nullopt;
    } catch (const platform::Error& e) {
        return e.text();
    }
}

// The options key read whole; nothing when it cannot be opened.
std::optional<platform::RegKey> ReadOptionsKey() {
    platform::UserStore store;
    // Reading never makes the key or the file (openKey would, when missing):
    // the batch mode promises to change nothing. A store that cannot be
    // changed is still not used, as before.
    std::optional<platform::RegKey> key = store.key(OptionsKey);
    if (key && !store.openKey(OptionsKey))
        key.reset();
    return key;
}

Options OptionsFromKey(platform::RegKey* key) {
    Options options;
    for (const OptionEntry* entry : AllOptionEntries()) {
        platform::RegEntry* stored = key ? key->findEntry(entry->valueName) : nullptr;
        if (!stored)
            continue;
        switch (entry->kind) {
        case OptionKind::Flag:
            if (const auto number = NumberFromStored(stored->value))
                options.setFlag(*entry, *number != 0);
            break;
        case OptionKind::Index:
            if (const auto number = NumberFromStored(stored->value))
                options.setIndex(*entry, IndexOrDefault(*entry, *number));
            break;
        case OptionKind::Text:
            if (const auto text = TextFromStored(stored->value))
                options.setText(*entry, *text);
            break;
        }
    }
    options.outputFolder = OutputFolderOr(options.outputFolder);
    if (options.language.isEmpty())
        options.language = QString::fromUtf8(OptionEntries::Language.defaultText);
    return options;
}

} // namespace

Options LoadStoredOptions() {
    std::optional<platform::RegKey> key = ReadOptionsKey();
    return OptionsFromKey(key ? &*key : nullptr);
}

Settings::Settings(QObject* parent) : QObject(parent) {
    std::optional<platform::RegKey> key = ReadOptionsKey();
    m_current = OptionsFromKey(key ? &*key : nullptr);
    m_windowPlace = WindowPlaceFromKey(key ? &*key : nullptr);
    m_languageWasStored = key && key->findEntry(OptionEntries::Language.valueName);
}

StoreError Settings::setFlag(const OptionEntry& entry, bool value) {
    m_current.setFlag(entry, value);
    emit changed();
    return noted(Stored([&] { RegWriteBool(OptionsKey, entry.valueName, value); }));
}

StoreError Settings::setIndex(const OptionEntry& entry, int value) {
    m_current.setIndex(entry, value);
    emit changed();
    return noted(Stored([&] { RegWriteInteger(OptionsKey, entry.valueName, value); }));
}

StoreError Settings::setText(const OptionEntry& entry, const QString& value) {
    m_current.setText(entry, value);
    emit changed();
    return noted(Stored([&] { RegWriteString(OptionsKey, entry.valueName, value); }));
}

void Settings::setTextForSession(const OptionEntry& entry, const QString& value) {
    m_current.setText(entry, value);
    emit changed();
}

StoreError Settings::setWindowPlace(const WindowPlace& place) {
    m_windowPlace = place;
    return noted(Stored([&] {
        RegWriteInteger(OptionsKey, WindowPlaceNames::Width, place.size.width());
        RegWriteInteger(OptionsKey, WindowPlaceNames::Height, place.size.height());
        RegWriteString(OptionsKey, WindowPlaceNames::ColumnWidths,
                       ColumnWidthsText(place.columnWidths));
        if (place.hiddenColumns)
            RegWriteString(OptionsKey, WindowPlaceNames::HiddenColumns,
                           ColumnWidthsText(*place.hiddenColumns));
    }));
}

StoreError Settings::noted(StoreError error) {
    if (error) {
        if (!m_firstRefusal)
            m_firstRefusal = error;
        emit writeRefused(*error);
    }
    return error;
}

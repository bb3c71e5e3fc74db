/*
 * Builds an option record from the user's store for callers without a settings window. It starts
 * from the defaults in OptionValues, then replaces each field whose value exists and can be read,
 * going through one guarded reader for flags, numbers and texts. Nothing is written back.
 */
#include "options/StoredOptions.h"

#include "options/OptionStore.h"
#include "platform/Error.h"
#include "util/Folders.h"

#include <QDir>
#include <QFileInfo>

namespace {

template <typename Read>
auto ReadIfStored(const QString& name, Read read)
    -> std::optional<decltype(read(HKEY_CURRENT_USER, OptionsKey, name))> {
    try {
        if (RegValueExists(HKEY_CURRENT_USER, OptionsKey, name))
            return read(HKEY_CURRENT_USER, OptionsKey, name);
    } catch (const platform::Error&) {
    }
    return std::nullopt;
}

} // namespace

std::optional<bool> StoredBool(const QString& name) {
    return ReadIfStored(name, RegReadBool);
}

std::optional<int> StoredInteger(const QString& name) {
    return ReadIfStored(name, RegReadInteger);
}

std::optional<QString> StoredString(const QString& name) {
    return ReadIfStored(name, RegReadString);
}

OptionValues LoadStoredOptions() {
    OptionValues o;
    const std::pair<const OptionEntry&, bool OptionValues::*> flags[] = {
        {OptionEntries::SameFolderAsSource, &OptionValues::sameFolder},
        {OptionEntries::ChangeBitrate, &OptionValues::changeBitrateFlag},
        {OptionEntries::ChangeSampleRate, &OptionValues::changeRateFlag},
        {OptionEntries::ChangeVolume, &OptionValues::changeVolumeFlag},
        {OptionEntries::ShutdownWhenDone, &OptionValues::shutdown},
        {OptionEntries::PlaySoundWhenDone, &OptionValues::playSound},
        {OptionEntries::LosslessMp3Boost, &OptionValues::losslessMp3},
    };
    for (const auto& [entry, field] : flags)
        if (const auto stored = StoredBool(entry.valueName))
            o.*field = *stored;
    // Indexes are copied without a range check. A stored 99 stays 99 here, and format() in Options
    // later answers nullptr for it.
    const std::pair<const OptionEntry&, int OptionValues::*> indexes[] = {
        {OptionEntries::Format, &OptionValues::format},
        {OptionEntries::Bitrate, &OptionValues::bitrate},
        {OptionEntries::SampleRate, &OptionValues::rate},
        {OptionEntries::Volume, &OptionValues::volume},
        {OptionEntries::ClipHandling, &OptionValues::clip},
        {OptionEntries::FilesAtOnce, &OptionValues::filesAtOnceChoice},
    };
    for (const auto& [entry, field] : indexes)
        if (const auto stored = StoredInteger(entry.valueName))
            o.*field = *stored;
    o.outputName = StoredString(OptionEntries::NameTemplate.valueName).value_or(o.outputName);

    // As the settings window shows it: a stored folder that is gone gives way
    // to the music folder, then the home folder.
    QString folder = StoredString(OptionEntries::OutputFolder.valueName).value_or(QString());
    // isDir() is false both for a path that is gone and for one that names a file.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = GetMusicFolder();
    if (folder.isEmpty())
        folder = QDir::homePath() + '/';
    o.outputDir = folder;
    return o;
}

QString StoredLanguage() {
    // An empty stored name counts as no name, so callers get the default for both.
    const QString name = StoredString(OptionEntries::Language.valueName).value_or(QString());
    return name.isEmpty() ? QString::fromUtf8(OptionEntries::Language.defaultText) : name;
}

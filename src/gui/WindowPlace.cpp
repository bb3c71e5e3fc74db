/*
 * Saves and restores the main window's size and column widths through the user's store. Reading is
 * all or nothing: a missing, unreadable or out-of-range part gives an empty result, so callers
 * never get half a size or a partial list.
 */
#include "gui/WindowPlace.h"

#include "settings/OptionStore.h"
#include "platform/UserStore.h"

#include <QStringList>

namespace {

std::optional<platform::StoredValue> Stored(const char* name) {
    return platform::UserStore().value(OptionsKey, QString::fromLatin1(name));
}

// A size too small for any window, or too big for any screen, is damage.
bool Plausible(int pixels) {
    // Both ends are allowed: 100 passes, 99 does not.
    return pixels >= 100 && pixels <= 20000;
}

} // namespace

namespace WindowPlace {

QSize StoredSize() {
    const auto width = Stored(WidthName);
    const auto height = Stored(HeightName);
    if (!width || !height)
        return {};
    const auto w = NumberFromStored(*width);
    const auto h = NumberFromStored(*height);
    if (!w || !h || !Plausible(*w) || !Plausible(*h))
        return {};
    return QSize(*w, *h);
}

QList<int> StoredColumnWidths(int count) {
    const auto value = Stored(ColumnWidthsName);
    if (!value)
        return {};
    const auto text = TextFromStored(*value);
    if (!text)
        return {};
    const QStringList parts = text->split(',');
    // "170,250,110" is accepted for a count of 3 only, so widths saved for another number of
    // columns are dropped.
    if (parts.size() != count)
        return {};
    QList<int> widths;
    for (const QString& part : parts) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        if (!ok || width < 10 || width > 5000)
            return {};
        widths << width;
    }
    return widths;
}

// Writes three separate values without checking ranges; the limits are applied on reading, where a
// width of 90 would discard the stored size.
void Store(const QSize& size, const QList<int>& columnWidths) {
    platform::UserStore store;
    store.setValue(OptionsKey, QString::fromLatin1(WidthName),
                   {quint32(platform::ValueType::Dword), platform::DwordToData(size.width())});
    store.setValue(OptionsKey, QString::fromLatin1(HeightName),
                   {quint32(platform::ValueType::Dword), platform::DwordToData(size.height())});
    QStringList parts;
    for (int width : columnWidths)
        parts << QString::number(width);
    store.setValue(OptionsKey, QString::fromLatin1(ColumnWidthsName),
                   {quint32(platform::ValueType::String), platform::TextToData(parts.join(','))});
}

} // namespace WindowPlace

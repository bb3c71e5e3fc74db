/*
 * Reads the window's size, column widths and hidden columns out of the options key, and turns
 * number lists back into the text stored there. The three parts are read apart, so damage in one
 * leaves the others usable, while one bad number drops its whole part. A null key passes through
 * as nothing stored.
 */
#include "settings/WindowPlace.h"

#include "settings/OptionStore.h"
#include "platform/UserStore.h"

#include <QStringList>

namespace {

std::optional<platform::StoredValue> Stored(platform::RegKey* key, const char* name) {
    platform::RegEntry* entry = key ? key->findEntry(QString::fromLatin1(name)) : nullptr;
    if (!entry)
        return std::nullopt;
    return entry->value;
}

// A size too small for any window, or too big for any screen, is damage.
bool Plausible(int pixels) {
    return pixels >= 100 && pixels <= 20000;
}

QSize StoredSize(platform::RegKey* key) {
    const auto width = Stored(key, WindowPlaceNames::Width);
    const auto height = Stored(key, WindowPlaceNames::Height);
    if (!width || !height)
        return {};
    const auto w = NumberFromStored(*width);
    const auto h = NumberFromStored(*height);
    // Width and height count only together: 800 by 50 gives the invalid QSize.
    if (!w || !h || !Plausible(*w) || !Plausible(*h))
        return {};
    return QSize(*w, *h);
}

QList<int> StoredColumnWidths(platform::RegKey* key) {
    const auto value = Stored(key, WindowPlaceNames::ColumnWidths);
    if (!value)
        return {};
    const auto text = TextFromStored(*value);
    if (!text)
        return {};
    QList<int> widths;
    for (const QString& part : text->split(',')) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        // Widths go by position, so leaving out one entry would shift the later ones: "170,x,110"
        // gives no widths at all. Empty text ends here too, as its single empty part is no number.
        if (!ok || width < 10 || width > 5000)
            return {};
        widths << width;
    }
    return widths;
}

std::optional<QList<int>> StoredHiddenColumns(platform::RegKey* key) {
    const auto value = Stored(key, WindowPlaceNames::HiddenColumns);
    if (!value)
        return std::nullopt;
    const auto text = TextFromStored(*value);
    if (!text)
        return std::nullopt;
    QList<int> columns;
    // Skipping empty parts lets empty text give an empty list (none hidden), which stays distinct
    // from nullopt (no choice kept).
    for (const QString& part : text->split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int column = part.trimmed().toInt(&ok);
        if (!ok || column < 0 || column > 63)
            return std::nullopt;
        columns << column;
    }
    return columns;
}

} // namespace

WindowPlace WindowPlaceFromKey(platform::RegKey* key) {
    return WindowPlace{StoredSize(key), StoredColumnWidths(key), StoredHiddenColumns(key)};
}

QString ColumnWidthsText(const QList<int>& widths) {
    QStringList parts;
    for (int width : widths)
        parts << QString::number(width);
    return parts.join(',');
}

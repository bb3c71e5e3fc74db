/*
 * Picks the largest unit the size exceeds, rounds to two decimals and puts the locale's number
 * into that unit's text; sizes that exceed no unit stay in bytes.
 */
#include "gui/FileSize.h"

#include "texts/LanguageLocale.h"
#include "texts/Messages.h"

#include <QLocale>

#include <cmath>

QString FormatFileSize(qint64 size) {
    struct Unit {
        qint64 bytes;
        const Message& text;
    };
    static const Unit units[] = {
        {1073741824, Msg::SizeGB}, {1048576, Msg::SizeMB}, {1024, Msg::SizeKB}};
    QLocale locale = InterfaceLocale();
    // Sizes stay short: "1000 MB", never "1.000 MB".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    for (const Unit& unit : units) {
        // A size equal to a unit falls to the next smaller one, so 1048576 reads as 1024 KB; 1024,
        // zero and negative sizes end up in bytes.
        if (size <= unit.bytes)
            continue;
        // Two decimals, rounded half away from zero, then trailing zeros dropped.
        const qint64 hundredths = std::llround(static_cast<double>(size) / unit.bytes * 100.0);
        QString text = locale.toString(hundredths / 100);
        const qint64 fraction = hundredths % 100;
        if (fraction != 0) {
            // Padding keeps 5 hundredths as "05", while 50 is cut to "5".
            QString digits = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
            if (digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
            text += locale.decimalPoint() + digits;
        }
        return Text(unit.text).arg(text);
    }
    return Text(Msg::SizeBytes, size).arg(locale.toString(size));
}

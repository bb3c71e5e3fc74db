/*
 * Turns a byte count into a short text in the largest unit that the size exceeds, or in bytes up
 * to 1024.
 */
#include "app/FileSize.h"

#include <QLocale>

#include <cmath>

QString FormatFileSize(qint64 size) {
    struct Unit {
        qint64 bytes;
        const char* suffix;
    };
    // Largest first, because the loop takes the first unit that fits.
    static const Unit units[] = {{1073741824, " GB"}, {1048576, " MB"}, {1024, " KB"}};
    for (const Unit& unit : units) {
        // A size equal to a unit stays in the one below: 1048576 gives "1024 KB".
        if (size <= unit.bytes)
            continue;
        // Two decimals, rounded half away from zero, then trailing zeros dropped.
        const qint64 hundredths = std::llround(static_cast<double>(size) / unit.bytes * 100.0);
        QString text = QString::number(hundredths / 100);
        const qint64 fraction = hundredths % 100;
        if (fraction != 0) {
            // The padding keeps 5 hundredths as "05"; 1536 bytes leave "50", cut to "5" for "1.5
            // KB".
            QString digits = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
            if (digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
            text += QLocale().decimalPoint() + digits;
        }
        return text + QLatin1String(unit.suffix);
    }
    // Whole bytes; "#" prints nothing for 0.
    return (size == 0 ? QString() : QString::number(size)) + QLatin1String(" bytes");
}

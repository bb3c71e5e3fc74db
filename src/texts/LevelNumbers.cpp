/*
 * Writes a level's magnitude in the interface locale and puts the sign on separately, as U+2212
 * for a minus.
 */
#include "texts/LevelNumbers.h"

#include "texts/LanguageLocale.h"

#include <cmath>

QString SignedLevel(double value, int decimals) {
    // A change that rounds to nothing has no sign to show.
    const double shown = std::round(std::abs(value) * std::pow(10.0, decimals)) == 0 ? 0.0 : value;
    const QString digits = InterfaceLocale().toString(std::abs(shown), 'f', decimals);
    // Zero takes the plus: -0.04 at one decimal gives "+0.0".
    return (shown < 0 ? QString(QChar(0x2212)) : QStringLiteral("+")) + digits;
}

QString Level(double value, int decimals) {
    const QString digits = InterfaceLocale().toString(std::abs(value), 'f', decimals);
    // Here -0.04 gives plain "0.0".
    const bool negative = value < 0 && std::round(std::abs(value) * std::pow(10.0, decimals)) != 0;
    return negative ? QString(QChar(0x2212)) + digits : digits;
}

#pragma once

// FFmpeg's own readings of a file's levels, for judging the program's meter
// against them: ebur128's true peak ("True peak: Peak: -2.1 dBFS" in its
// summary, with ebur128=peak=true) and astats's overall sample peak
// ("Peak level dB: -0.3"). The program itself reads neither: its meter does.

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <optional>

// The number the last match of `pattern` captured, from `from` on; nothing
// when none is there or it is not finite ("-inf" for silence).
inline std::optional<double> LastReferenceNumber(const QString& log, const QString& pattern,
                                                 qsizetype from = 0) {
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(log, from);
    QString last;
    while (it.hasNext())
        last = it.next().captured(1);
    bool ok = false;
    const double value = last.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

inline std::optional<double> EbuTruePeakInLog(const QString& log) {
    const qsizetype summary = log.lastIndexOf(QLatin1String("Summary:"));
    if (summary < 0)
        return std::nullopt;
    return LastReferenceNumber(log, QStringLiteral("True peak:\\s*Peak:\\s*(\\S+)\\s*dBFS"),
                               summary);
}

inline std::optional<double> AstatsPeakInLog(const QString& log) {
    return LastReferenceNumber(log, QStringLiteral("Peak level dB:\\s*(\\S+)"));
}

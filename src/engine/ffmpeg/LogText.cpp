/*
 * Picks times, marked passages and last lines out of log text, with three functions that keep no
 * state between calls. A malformed time throws, while a failed search returns an empty text, so a
 * caller cannot tell a missing marker from two markers with nothing between them.
 */
#include "engine/ffmpeg/LogText.h"

#include "platform/Error.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <climits>
#include <cmath>

int TimeTextToSeconds(const QString& timeText) {
    if (timeText.isEmpty())
        return 0;
    static const QRegularExpression separators(QStringLiteral("[: \\t\\r\\n]"));
    const QStringList fields = timeText.split(separators, Qt::SkipEmptyParts);
    // Empty fields were dropped, so "::5" counts as one and throws; fields past the third are
    // ignored.
    if (fields.size() < 3)
        throw platform::Error(QStringLiteral("'%1' is not a valid time value").arg(timeText));

    const auto wholeNumber = [](const QString& field) {
        bool ok = false;
        const int value = field.toInt(&ok);
        if (!ok)
            throw platform::Error(QStringLiteral("'%1' is not a valid integer value").arg(field));
        return value;
    };
    const qint64 hours = wholeNumber(fields[0]);
    const qint64 minutes = wholeNumber(fields[1]);

    bool ok = false;
    const double seconds = QLocale::c().toDouble(fields[2], &ok);
    // Checked before the cast below, which is undefined for NaN or a value too large for qint64.
    if (!ok || !std::isfinite(seconds) || std::fabs(seconds) > INT_MAX)
        throw platform::Error(
            QStringLiteral("'%1' is not a valid floating point value").arg(fields[2]));

    // "01:02:03.9" gives 3600 + 120 + 3 = 3723; in 64 bits large hours cannot overflow before the
    // range check.
    const qint64 total = hours * 3600 + minutes * 60 + static_cast<qint64>(std::trunc(seconds));
    if (total > INT_MAX || total < INT_MIN)
        throw platform::Error(QStringLiteral("'%1' is out of range").arg(timeText));
    return static_cast<int>(total);
}

QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker) {
    if (startMarker.isEmpty() || endMarker.isEmpty())
        return QString();
    const qsizetype start = text.indexOf(startMarker);
    if (start < 0)
        return QString();
    const qsizetype from = start + startMarker.size();
    // Searching past the start marker lets both markers be the same text.
    const qsizetype end = text.indexOf(endMarker, from);
    if (end < 0)
        return QString();
    return text.mid(from, end - from);
}

QString LastLines(const QString& text, int count) {
    if (text.isEmpty() || count < 1)
        return QString();
    QStringList lines;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(lineStart, i - lineStart));
        // Skipping the LF keeps CRLF from adding an empty line.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < text.size())
        lines.append(text.mid(lineStart));

    QString result;
    // "a\nb\nc" with a count of 2 gives "c\r\nb\r\n".
    for (qsizetype i = lines.size() - 1; i >= 0 && i >= lines.size() - count; --i)
        result += lines.at(i) + QLatin1String("\r\n");
    return result;
}

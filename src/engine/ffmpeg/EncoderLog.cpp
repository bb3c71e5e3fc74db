#include "EncoderLog.h"

#include "engine/ffmpeg/LogText.h"
#include "platform/FileOperations.h"

#include <array>

namespace {

// The encoder's known complaints. The order matters: when a log holds more
// than one, the earlier row names the error, whatever the log's own order.
constexpr std::array<const char*, 16> kErrorPhrases{
    ": No such file or directory",
    ": could not find codec parameters",
    "Could not find codec parameters for stream",
    ": unspecified frame size",
    ": Invalid data found when processing input",
    "Error while opening encoder for output stream",
    "Could not find input stream matching output stream",
    ": Invalid argument",
    ": audio conversion failed",
    "Could not write header for output file",
    ": Operation not permitted",
    "Invalid frame size",
    "Unknown encoder",
    "Stream map '0:1' matches no streams",
    "Error splitting the argument list",
    "Assertion i>=0 failed",
};

} // namespace

QString WithoutQuotedText(const QString& logText, const QStringList& paths) {
    QString text = logText;
    for (const QString& path : paths) {
        if (!path.isEmpty())
            text.replace(path, QStringLiteral("<file>"));
    }

    QString result;
    result.reserve(text.size());
    int metadataIndent = -1; // indentation of the "Metadata:" line being skipped under
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        int indent = 0;
        while (indent < line.size() && line[indent] == QLatin1Char(' '))
            ++indent;
        if (metadataIndent >= 0) {
            if (indent > metadataIndent && indent < line.size())
                continue; // a tag, or the continuation of a tag's value
            metadataIndent = -1;
        }
        if (QStringView(line).trimmed() == QLatin1String("Metadata:"))
            metadataIndent = indent;
        result += line;
        if (i + 1 < lines.size())
            result += QLatin1Char('\n');
    }
    return result;
}

QString FindEncoderError(const QString& logText) {
    for (const char* phrase : kErrorPhrases) {
        const QString text = QString::fromLatin1(phrase);
        if (logText.contains(text, Qt::CaseSensitive))
            return FormatErrorText(text);
    }
    return QString();
}

QString FormatErrorText(const QString& phrase) {
    QString text = phrase;
    text.remove(QStringLiteral(": "), Qt::CaseInsensitive);
    if (!text.isEmpty()) {
        const QChar first = text.at(0);
        if (first >= QLatin1Char('a') && first <= QLatin1Char('z'))
            text[0] = QChar(first.unicode() - 'a' + 'A');
    }
    return text;
}

QString ExtractProgressTime(const QString& text) {
    return TextBetween(text, QStringLiteral("time="), QStringLiteral(" bitrate="));
}

QString ReadDurationText(const QString& logText) {
    QString duration = TextBetween(logText, QStringLiteral("Duration: "), QStringLiteral(", "));
    const int dot = duration.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        duration.truncate(dot);
    return duration;
}

QString NewestProgressTime(const QString& lines) {
    // Each line is read on its own: the newest may be half-written, and a time
    // taken across a line end would be garbage. "N/A" is what the encoder
    // prints before its first output, which is no position yet.
    const QStringList split = lines.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : split) {
        QString time = ExtractProgressTime(line).trimmed();
        const int dot = time.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            time.truncate(dot);
        if (!time.isEmpty() && time != QLatin1String("N/A"))
            return time;
    }
    return QString();
}

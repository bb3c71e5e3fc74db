// Fuzzes the reading of the encoder's console log: the error phrases, the
// duration, the progress lines and the time texts, as a run reads them while
// the encoder writes (a log may end anywhere, half a line included).
//
// Input: the log's bytes. An input starting with byte 01 instead checks the
// time text conversion against numbers: "01" h(4 bytes) m s cs.

#include "FuzzFolder.h"

#include "engine/ffmpeg/EncoderLog.h"
#include "platform/Error.h"
#include "engine/ffmpeg/LogText.h"

#include <QStringList>

#include <climits>
#include <cstddef>
#include <cstdint>

namespace {

const QStringList& KnownErrors() {
    static const QStringList errors = [] {
        const char* const phrases[] = {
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
        QStringList list;
        for (const char* p : phrases)
            list << QString::fromLatin1(p);
        return list;
    }();
    return errors;
}

// A time text as a run would convert it: errors are a verdict, not a crash.
std::optional<int> Seconds(const QString& text) {
    try {
        return TimeTextToSeconds(text);
    } catch (const platform::Error&) {
        return std::nullopt;
    }
}

void CheckTextBetween(const QString& text, const QString& start, const QString& end) {
    const QString between = TextBetween(text, start, end);
    if (between.isEmpty())
        return;
    const qsizetype at = text.indexOf(start);
    FUZZ_CHECK(at >= 0 && text.mid(at + start.size()).startsWith(between + end),
               "TextBetween gave text that is not between the first markers");
    FUZZ_CHECK(!between.contains(end), "TextBetween went past the first end marker");
}

void CheckLastLines(const QString& text, int count) {
    const QString last = LastLines(text, count);
    if (text.isEmpty() || count < 1) {
        FUZZ_CHECK(last.isEmpty(), "lines from nothing");
        return;
    }
    FUZZ_CHECK(last.endsWith(QStringLiteral("\r\n")), "last line without its CRLF");
    QStringList lines = last.split(QStringLiteral("\r\n"));
    lines.removeLast();
    for (const QString& line : lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'), "a line holds a line end");
    // Every line end of the text starts a new line (CRLF counts once).
    qsizetype total = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            ++total;
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    if (!text.endsWith(u'\r') && !text.endsWith(u'\n'))
        ++total;
    FUZZ_CHECK(lines.size() == qMin<qsizetype>(count, total), "%lld lines of %lld, asked %d",
               qlonglong(lines.size()), qlonglong(total), count);
    // Newest first: the first line given is the text's last line.
    FUZZ_CHECK(text.endsWith(lines.front()) || text.endsWith(lines.front() + u'\n') ||
                   text.endsWith(lines.front() + u'\r') ||
                   text.endsWith(lines.front() + QStringLiteral("\r\n")),
               "the newest line is not the text's last");
}

// The job reads the log without what the encoder merely repeats: the paths it
// was given (FFmpeg prints them in single quotes) and the files' tags.
QString AsTheJobReadsIt(const QString& raw) {
    QStringList paths{QStringLiteral("/music/in.wav")};
    const qsizetype open = raw.indexOf(u'\'');
    const qsizetype close = open < 0 ? -1 : raw.indexOf(u'\'', open + 1);
    if (close > open + 1)
        paths << raw.mid(open + 1, close - open - 1);
    const QString plain = WithoutQuotedText(raw, paths);
    FUZZ_CHECK(plain.count(u'\n') <= raw.count(u'\n'), "taking text out added lines");
    return plain;
}

void CheckLog(const QString& raw) {
    const QString log = AsTheJobReadsIt(raw);
    const QString error = FindEncoderError(log);
    bool anyPhrase = false;
    for (const QString& phrase : KnownErrors()) {
        if (log.contains(phrase)) {
            anyPhrase = true;
            FUZZ_CHECK(error == FormatErrorText(phrase), "error '%s' for phrase '%s'",
                       qPrintable(error), qPrintable(phrase));
            break;
        }
    }
    FUZZ_CHECK(anyPhrase || error.isEmpty(), "error '%s' without a phrase", qPrintable(error));

    // The start of a run: the duration, then the maximum of the progress bar.
    const QString duration = ReadDurationText(log);
    FUZZ_CHECK(!duration.contains(u'.'), "duration keeps its fraction: %s", qPrintable(duration));
    if (!duration.isEmpty() && duration != QLatin1String("N/A"))
        (void)Seconds(duration);

    // Every progress update: the newest time among the last three lines.
    for (int count : {1, 3, 7}) {
        CheckLastLines(log, count);
    }
    const QString time = NewestProgressTime(LastLines(log, 3));
    FUZZ_CHECK(!time.contains(u'.') && !time.contains(QStringLiteral("\r\n")) &&
                   time != QLatin1String("N/A"),
               "progress time '%s'", qPrintable(time));
    if (!time.isEmpty())
        (void)Seconds(time);

    CheckTextBetween(log, QStringLiteral("time="), QStringLiteral(" bitrate="));
    CheckTextBetween(log, QStringLiteral("Duration: "), QStringLiteral(", "));
    CheckTextBetween(log, QStringLiteral("a"), QStringLiteral("a"));
    (void)Seconds(log.left(64));
}

// Times the encoder can print convert to their whole seconds, or are refused
// when they do not fit, never wrap around.
void CheckTimeText(const uint8_t* data, size_t size) {
    if (size < 7)
        return;
    const quint32 hours = quint32(data[0]) | quint32(data[1]) << 8 | quint32(data[2]) << 16 |
                          quint32(data[3] & 0x7f) << 24;
    const int minutes = data[4] % 60;
    const int seconds = data[5] % 60;
    const int hundredths = data[6] % 100;
    const QString text = QStringLiteral("%1:%2:%3.%4")
                             .arg(hours, 2, 10, QLatin1Char('0'))
                             .arg(minutes, 2, 10, QLatin1Char('0'))
                             .arg(seconds, 2, 10, QLatin1Char('0'))
                             .arg(hundredths, 2, 10, QLatin1Char('0'));
    const qint64 expected = qint64(hours) * 3600 + minutes * 60 + seconds;
    const std::optional<int> got = Seconds(text);
    if (expected <= INT_MAX)
        FUZZ_CHECK(got && *got == expected, "'%s' gave %d", qPrintable(text), got ? *got : -1);
    else
        FUZZ_CHECK(!got, "'%s' out of range gave %d", qPrintable(text), *got);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024)
        return 0;
    if (size > 0 && data[0] == 0x01) {
        CheckTimeText(data + 1, size - 1);
        return 0;
    }
    // As the run reads it: bytes widened with the locale's encoding.
    CheckLog(QString::fromLocal8Bit(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}

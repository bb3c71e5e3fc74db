// Reading the encoder's console log: the error phrases, the duration and the
// progress times, on made-up lines and on logs the real encoder wrote.

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderLog.h"
#include "engine/ffmpeg/LogText.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <random>

namespace {

// Runs the system's encoder with its console output in a file, the way a job
// does, and returns that file's text as a job reads it.
QString EncoderLogOf(const QStringList& arguments, const QString& logPath) {
    QProcess p;
    // With no console input, the encoder cannot stop to wait for a key or an answer, so a run ends
    // on its own.
    p.setStandardInputFile(QProcess::nullDevice());
    // FFmpeg logs to standard error. Merging the channels is what sends that text into the file
    // set for standard output below; without it the log file would miss the messages these tests
    // look for.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(logPath, QIODevice::Truncate);
    p.start("ffmpeg", arguments);
    // A timeout or a failed start is recorded here, but the function still returns whatever the
    // file holds. The exit code is not checked, because the failure cases below run commands that
    // are meant to fail.
    EXPECT_TRUE(p.waitForFinished(60000));
    return ReadLocalText(logPath);
}

void WriteRandomBytes(const QString& path, int size) {
    // The fixed seed gives the same bytes on every run, so the encoder's verdict on the noise does
    // not change from run to run.
    std::mt19937 generator(20240611);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(generator() & 0xff);
    QFile f(path);
    // A fatal assertion leaves only this helper, not the test that called it; the test would go on
    // and find no noise file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(EncoderLog, FindsEachPhrase) {
    // The expected text is not a plain copy of the line: a leading ": " is dropped, the first
    // letter is raised and what follows the phrase is cut. So "[mp3 @ 0x1]: could not find codec
    // parameters" gives "Could not find codec parameters". An empty string means that no phrase
    // was found.
    struct Row {
        const char* line;
        const char* error;
    };
    const Row rows[] = {
        {"/m/a.mp3: No such file or directory", "No such file or directory"},
        {"[mp3 @ 0x1]: could not find codec parameters", "Could not find codec parameters"},
        {"Could not find codec parameters for stream 0 (Audio: mp3)",
         "Could not find codec parameters for stream"},
        {"[x]: unspecified frame size", "Unspecified frame size"},
        {"/m/a.wav: Invalid data found when processing input",
         "Invalid data found when processing input"},
        {"Error while opening encoder for output stream #0:0 - maybe incorrect parameters",
         "Error while opening encoder for output stream"},
        {"Could not find input stream matching output stream #0:1",
         "Could not find input stream matching output stream"},
        {"/m/a.mp3: Invalid argument", "Invalid argument"},
        {"Error: audio conversion failed", "Audio conversion failed"},
        {"Could not write header for output file #0", "Could not write header for output file"},
        {"/m/out.mp3: Operation not permitted", "Operation not permitted"},
        {"[aac] Invalid frame size 12", "Invalid frame size"},
        {"Unknown encoder 'libvo_aacenc'", "Unknown encoder"},
        {"Stream map '0:1' matches no streams.", "Stream map '0:1' matches no streams"},
        {"Error splitting the argument list: Option not found",
         "Error splitting the argument list"},
        {"Assertion i>=0 failed at libavcodec/x.c:12", "Assertion i>=0 failed"},
        // Without the leading ": " or in other letter case, nothing matches.
        {"No such file or directory", ""},
        {"/m/a.wav: invalid data found when processing input", ""},
        {"unknown encoder 'x'", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        // The line under test stands between a version line and a CRLF ending, so a phrase has to
        // be found inside a longer log and the result must not carry the line ending along.
        const QString log = QStringLiteral("ffmpeg version 5.1\r\n%1\r\n").arg(row.line);
        EXPECT_EQ(FindEncoderError(log).toStdString(), std::string(row.error)) << row.line;
    }
}

TEST(EncoderLog, ListOrderWinsOverLogOrder) {
    // The missing file comes last in this log and is still reported, so the search goes phrase by
    // phrase over the whole log and not line by line.
    EXPECT_EQ(
        FindEncoderError("a.mp3: Invalid argument\nlater\nb.mp3: No such file or directory\n"),
        "No such file or directory");
    // The capital C matches row 3 only; row 2 needs ": could".
    EXPECT_EQ(FindEncoderError("Could not find codec parameters for stream 0"),
              "Could not find codec parameters for stream");
    EXPECT_EQ(FindEncoderError("x: could not find codec parameters for stream 0"),
              "Could not find codec parameters");
    EXPECT_EQ(FindEncoderError("Unknown encoder 'a'\nAssertion i>=0 failed\n"), "Unknown encoder");
}

TEST(EncoderLog, FormatErrorText) {
    // Each ": " is removed, not just the first, in a single pass: "::  x" loses its second colon
    // and one space and becomes ": x", which is not searched again. The first character is raised
    // only if it is a letter, so "1: abc" becomes "1abc".
    const std::pair<const char*, const char*> rows[] = {
        {": could not find codec parameters", "Could not find codec parameters"},
        {"Stream map '0:1' matches no streams", "Stream map '0:1' matches no streams"},
        {": No such file: or directory", "No such fileor directory"},
        {"::  x", ": x"},
        {"1: abc", "1abc"},
        {"\u00e9t\u00e9", "\u00e9t\u00e9"}, // only ASCII letters are raised
        {"", ""},
    };
    for (const auto& [phrase, text] : rows)
        EXPECT_EQ(FormatErrorText(QString::fromUtf8(phrase)), QString::fromUtf8(text)) << phrase;
}

TEST(EncoderLog, DurationAndProgressFromMadeUpLines) {
    // The fraction is cut, not rounded: 25.47 seconds read as 25, and below 00:00:00.48 reads as
    // zero.
    EXPECT_EQ(ReadDurationText("  Duration: 00:03:25.47, start: 0.025057, bitrate: 192 kb/s\n"),
              "00:03:25");
    // 3 minutes and 25 seconds: 3 * 60 + 25 = 205.
    EXPECT_EQ(TimeTextToSeconds(ReadDurationText("  Duration: 00:03:25.47, start: 0")), 205);
    EXPECT_EQ(ReadDurationText("  Duration: N/A, bitrate: N/A\n"), "N/A");
    EXPECT_EQ(ReadDurationText("  Duration: 00:00:00.48, start: 0\n"), "00:00:00");
    // The comma after the time is part of what is looked for; a duration that ends its line
    // without one is not taken.
    EXPECT_EQ(ReadDurationText("  Duration: 00:01:00.00\n"), "");
    EXPECT_EQ(ReadDurationText("no duration here, at all"), "");
    // The first duration is the input's; the output's comes later.
    EXPECT_EQ(ReadDurationText("  Duration: 00:00:05.00, start\n  Duration: 00:00:09.00, x"),
              "00:00:05");

    // Unlike the duration, the progress time keeps its fraction, so a caller that wants whole
    // seconds has to cut it off first.
    EXPECT_EQ(ExtractProgressTime("size=     512kB time=00:00:32.65 bitrate=  97.8kbits/s"),
              "00:00:32.65");
    // The time counts only when "bitrate=" follows it, so a progress line cut off before the
    // equals sign yields nothing.
    EXPECT_EQ(ExtractProgressTime("size=     512kB time=00:00:32.65 bitrate"), "");
    // Newest line first: its time is taken even though an older one follows.
    EXPECT_EQ(ExtractProgressTime(LastLines("size=1kB time=00:00:01.00 bitrate=1k\r"
                                            "size=2kB time=00:00:02.00 bitrate=1k\r",
                                            3)),
              "00:00:02.00");
    // A closing summary without "time=" gives way to the next older line.
    EXPECT_EQ(ExtractProgressTime(LastLines("size=2kB time=00:00:02.00 bitrate=1k\r"
                                            "size=3kB time=00:00:03.00 bitrate=1k\n"
                                            "video:0kB audio:3kB subtitle:0kB\n",
                                            3)),
              "00:00:03.00");
}

TEST(EncoderLog, RealEncoderLogs) {
    const QString dir = MakeTestFolder("logs");
    const QString tone = dir + "/tone.wav";
    ASSERT_TRUE(MakeTone(tone, 3.0));

    // A conversion of a generated input: no known duration, and progress
    // lines that end with a carriage return only (a short reporting period
    // gives several).
    const QString log = EncoderLogOf({"-y", "-stats_period", "0.02", "-f", "lavfi", "-i",
                                      "sine=frequency=440:sample_rate=44100:duration=60", "-acodec",
                                      "libmp3lame", dir + "/out.mp3"},
                                     dir + "/log1.txt");
    EXPECT_EQ(ReadDurationText(log), "N/A");
    // The pattern counts only progress lines closed by a carriage return. Two or more show that
    // the log really holds the overwritten lines that LastLines must split.
    EXPECT_GE(log.count(QRegularExpression("time=[0-9:.]+ bitrate=[^\\r\\n]*\\r")), 2)
        << log.toStdString();
    const QString newest = ExtractProgressTime(LastLines(log, 3));
    ASSERT_FALSE(newest.isEmpty()) << log.toStdString();
    // The fraction is cut at the dot before the conversion: a time such as 00:01:00.05 becomes
    // 00:01:00, which is 60 seconds, the length of the generated sine.
    EXPECT_EQ(TimeTextToSeconds(newest.left(newest.indexOf('.'))), 60);

    const QString plain =
        EncoderLogOf({"-y", "-i", tone, "-vol", "640", "-acodec", "libmp3lame", dir + "/out2.mp3"},
                     dir + "/log2.txt");
    EXPECT_EQ(ReadDurationText(plain), "00:00:03");
    // The log holds a notice about the -vol option, checked below, and a notice must not be taken
    // for an error.
    EXPECT_EQ(FindEncoderError(plain), "");
    EXPECT_TRUE(plain.contains("-vol is forwarded to lavfi"));

    // Known failures and what the log says about them.
    const QString noise = dir + "/noise.mp3";
    WriteRandomBytes(noise, 150000);
    struct Failure {
        QStringList arguments;
        const char* error;
        const char* duration;
    };
    // The expected duration shows how far each run got. It is empty when the run fails before the
    // input is described (missing file, bad option), "N/A" for noise that is opened but not
    // understood, and the tone's three seconds when only the output side fails.
    const Failure failures[] = {
        {{"-y", "-i", dir + "/missing.mp3", dir + "/o1.mp3"}, "No such file or directory", ""},
        {{"-y", "-i", noise, "-acodec", "libmp3lame", dir + "/o2.mp3"},
         "Could not find codec parameters for stream",
         "N/A"},
        {{"-y", "-i", tone, "-acodec", "libvo_aacenc", dir + "/o3.aac"},
         "Unknown encoder",
         "00:00:03"},
        {{"-y", "-i", tone, "-acodec", "libmp3lame", dir + "/no/such/folder/o4.mp3"},
         "No such file or directory",
         "00:00:03"},
        {{"-y", "-no-such-option", "-i", tone, dir + "/o5.mp3"},
         "Error splitting the argument list",
         ""},
    };
    int n = 0;
    for (const Failure& f : failures) {
        // The counter goes up before use, so the logs are fail1.txt to fail5.txt and each stays on
        // disk after the test.
        const QString text = EncoderLogOf(f.arguments, dir + QString("/fail%1.txt").arg(++n));
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(FindEncoderError(text).toStdString(), std::string(f.error));
        EXPECT_EQ(ReadDurationText(text).toStdString(), std::string(f.duration));
    }
}

TEST(EncoderLog, FindsTheErrorAfterANonAsciiPath) {
    const QString dir = MakeTestFolder("bytes");
    QFile f(dir + "/log.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes are written in the local encoding because ReadLocalText decodes them that way. The
    // round trip needs a locale that can hold the accented letters.
    f.write(QString::fromUtf8("/m/\u00e9t\u00e9.mp3: No such file or directory\r\n").toLocal8Bit());
    // Closing flushes the buffered bytes; the read below opens the file by name and could
    // otherwise find it empty.
    f.close();
    const QString text = ReadLocalText(f.fileName());
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("/m/\u00e9t\u00e9.mp3")));
    EXPECT_EQ(FindEncoderError(text), "No such file or directory");
}

// What the encoder only repeats (the file names it was given, the files' own
// tags) must not read as its verdict.
TEST(EncoderLog, QuotedTextIsTakenOutBeforeReading) {
    // This file name alone would satisfy both readers: it holds a duration followed by a comma,
    // and ": No such file or directory". As ReadDurationText takes the first match, 99:00:00 would
    // win over the real duration further down.
    const QString in = "/m/Duration: 99:00:00.00, x: No such file or directory.wav";
    const QString out = "/o/.loudmill-partial-0123.mp3";
    const QString log = "Input #0, wav, from '" + in +
                        "':\n"
                        "  Metadata:\n"
                        "    title           : Live: Invalid data found when processing input\n"
                        "    comment         : Duration: 12:00:00.00, tour\n"
                        "                    : Unknown encoder\n"
                        "  Duration: 00:00:03.00, bitrate: 1411 kb/s\n"
                        "  Stream #0:0: Audio: pcm_s16le, 44100 Hz, stereo\n"
                        "    Metadata:\n"
                        "      handler_name    : Assertion i>=0 failed\n"
                        "Output #0, mp3, to '" +
                        out + "':\n" + out +
                        ": Operation not permitted\n"
                        "size=  48kB time=00:00:03.00 bitrate= 128.0kbits/s\r\n";
    const QString plain = WithoutQuotedText(log, {in, out});
    EXPECT_EQ(ReadDurationText(plain), "00:00:03");
    EXPECT_EQ(FindEncoderError(plain), "Operation not permitted"); // the encoder's own line
    // Tag values go from the input's block, from the continuation line that has no key of its own,
    // and from the more deeply indented block under the stream. The stream line between those
    // blocks has to stay.
    EXPECT_FALSE(plain.contains("Live:"));
    EXPECT_FALSE(plain.contains("Unknown encoder"));
    EXPECT_FALSE(plain.contains("Assertion"));
    EXPECT_TRUE(plain.contains("Stream #0:0"));
    // The log ends with a line break, yet one line is enough to get the progress line: the empty
    // rest after the break does not count as a line.
    EXPECT_EQ(ExtractProgressTime(LastLines(plain, 1)), "00:00:03.00");
    EXPECT_TRUE(WithoutQuotedText(log, {}).contains(in)); // only the paths named are taken out
}

TEST(EncoderLog, NewestProgressTimeSkipsLinesWithoutOne) {
    // The text is already in newest-first order. The first line has a dot after "N/A" but no
    // digits for a time, the second is cut short, so the third supplies 00:00:02.50, returned
    // without its fraction.
    const QString newestFirst = "size=N/A time=N/A.01 bitrate=N/A speed=N/A\r\n"
                                "[mp3 @ 0x1] half a li\r\n"
                                "size=  48kB time=00:00:02.50 bitrate= 128.0kbits/s\r\n";
    EXPECT_EQ(NewestProgressTime(newestFirst), "00:00:02");
    EXPECT_EQ(NewestProgressTime("size=N/A time=N/A bitrate=N/A\r\n"), "");
}

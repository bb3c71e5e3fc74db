// Whether an output holds its whole source: every format's output of a
// generated tone through the program's own decode pass and level meter,
// whole and cut short as a full disk leaves it, and the header's length as
// the source's.

#include "QStringPrinter.h"
#include "RecordingProgress.h"
#include "RunEncoder.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/levels/Loudness.h"
#include "engine/outputs/OutputLength.h"
#include "settings/OptionTable.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The decode check as the run makes it: the output decoded to float WAV on
// the encoder's standard output, read by the meter.
EncoderOutcome Decode(const QString& path, const QString& logPath) {
    // The path goes in twice, as the input of the decode arguments and again in the list that
    // accompanies the log path.
    EncoderRequest request{GetEncoderPath(), DecodeCheckArguments(path, CheckKind::SamplePeak),
                           "/", logPath, {path}, {}};
    // The metering has to match the CheckKind::SamplePeak given to the arguments above, since the
    // levels read from this pass are what the length is judged by.
    request.metering = Metering::SamplePeak;
    RecordingProgress progress;
    return RunEncoder(request, progress);
}

// Any one sign is enough. ffmpeg can print a decode error and still exit with 0, so the exit code
// alone would let a damaged output through.
bool Failed(const EncoderOutcome& outcome) {
    return !outcome.errorText.isEmpty() || !outcome.exitedNormally || outcome.exitCode != 0;
}

// Turns a verdict into a word, so that a failed EXPECT_STREQ prints "shorter" against "whole" and
// not two bare enum values.
const char* Name(OutputLength length) {
    switch (length) {
    case OutputLength::Whole:
        return "whole";
    case OutputLength::Undecodable:
        return "undecodable";
    case OutputLength::Shorter:
        return "shorter";
    case OutputLength::Longer:
        return "longer";
    }
    return "?";
}

// Lengths that land on no frame boundary of any format, at two rates.
TEST(OutputLength, EveryFormatWholeAndCutShort) {
    const QString folder = MakeTestFolder("output-length");
    const QString log = folder + "/log.txt";
    // 3.3333 s at 44100 Hz is about 146998.5 samples, or 127.6 frames of 1152 and 143.6 of 1024;
    // 2.71 s at 8000 Hz is 21680 samples, or 18.8 and 21.2. The last frame is therefore partly
    // filled in either case.
    const struct {
        double seconds;
        int rate;
        int channels;
    } sources[] = {{3.3333, 44100, 2}, {2.71, 8000, 1}};
    for (const auto& source : sources) {
        const QString tone = folder + QString("/tone-%1.wav").arg(source.rate);
        ASSERT_TRUE(MakeTone(tone, source.seconds, source.channels, source.rate));
        // The source's length as the run would know it: its header's.
        QString header;
        // With an input and no output file, ffmpeg prints the header and then exits with an error,
        // so the exit code is not checked here; the assertion on the parsed duration catches a
        // real failure.
        RunTool(GetEncoderPath(), {"-hide_banner", "-nostdin", "-i", tone}, &header);
        const std::optional<double> sourceSeconds = ReadDurationSeconds(header);
        ASSERT_TRUE(sourceSeconds.has_value()) << header.toStdString();
        // The header gives hundredths of a second: 3.3333 reads back as 3.33, which is 0.0033 off.
        // The judgement below has to absorb that rounding as well as the codec's own padding.
        EXPECT_NEAR(*sourceSeconds, source.seconds, 0.006);
        for (const FormatItem& format : FormatList()) {
            const QString extension = QString::fromLatin1(format.extension);
            SCOPED_TRACE(QString("%1 Hz to %2").arg(source.rate).arg(extension).toStdString());
            const QString output = folder + "/out." + extension;
            // Both sources write to the same name for a format, so the cut file left by the first
            // must not stand in for the second's output.
            QFile::remove(output);
            ASSERT_EQ(RunTool(GetEncoderPath(), {"-hide_banner", "-nostdin", "-y", "-i", tone,
                                                 "-acodec", format.codec, output}),
                      0);
            const EncoderOutcome whole = Decode(output, log);
            EXPECT_STREQ(Name(JudgeOutputLength(extension, sourceSeconds, Failed(whole),
                                                whole.levels)),
                         "whole");
            // What the disk took: the last fifth.
            QFile file(output);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Multiplying before dividing keeps the integer rounding below one byte: 1003 bytes
            // become 802, where dividing first would give 800.
            ASSERT_TRUE(file.resize(file.size() * 4 / 5));
            // Closed before the decode, so that the encoder process opens the file at its cut
            // size.
            file.close();
            const EncoderOutcome cut = Decode(output, log);
            const OutputLength verdict =
                JudgeOutputLength(extension, sourceSeconds, Failed(cut), cut.levels);
            // Which verdict comes depends on the container. One whose index sits at the end, as
            // MP4's does by default, loses it and cannot be opened, while a plain stream decodes
            // up to the cut.
            EXPECT_TRUE(verdict == OutputLength::Shorter || verdict == OutputLength::Undecodable)
                << Name(verdict);
        }
    }
}

TEST(OutputLength, JudgedFromTheDecodeAlone) {
    // 441000 frames at 44100 Hz make exactly 10 s, so each case varies the source's length around
    // a fixed decode.
    LevelReading tenSeconds;
    tenSeconds.sampleRateHz = 44100;
    tenSeconds.channels = 2;
    tenSeconds.frames = 441000;
    // The tolerance depends on the extension. 2048 / 44100 is about 0.046 s: WMA may fall that
    // much short and AAC run that much over, yet WAV at 0.05 s short and AAC at 0.1 s over are
    // refused. A failed decode outranks a matching length.
    const struct {
        const char* name;
        const char* extension;
        std::optional<double> source;
        bool failed;
        std::optional<LevelReading> decoded;
        OutputLength expected;
    } cases[] = {
        {"as long as its source", "flac", 10.0, false, tenSeconds, OutputLength::Whole},
        {"the decode named an error", "flac", 10.0, true, tenSeconds, OutputLength::Undecodable},
        {"no audio came", "m4a", 10.0, false, std::nullopt, OutputLength::Undecodable},
        {"source unknown: decoding is all", "mp3", std::nullopt, false, tenSeconds,
         OutputLength::Whole},
        {"50 ms short of a lossless source", "wav", 10.05, false, tenSeconds,
         OutputLength::Shorter},
        {"WMA drops its last block", "wma", 10.0 + 2048 / 44100.0, false, tenSeconds,
         OutputLength::Whole},
        {"ADTS AAC adds priming and a filled frame", "aac", 10.0 - 2048 / 44100.0, false,
         tenSeconds, OutputLength::Whole},
        {"past AAC's padding", "aac", 9.9, false, tenSeconds, OutputLength::Longer},
        {"a second longer than its source", "ogg", 9.0, false, tenSeconds,
         OutputLength::Longer},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Name(JudgeOutputLength(QString::fromLatin1(c.extension), c.source, c.failed,
                                            c.decoded)),
                     Name(c.expected))
            << c.name;
}

// Only the line indented by two spaces counts, so the copies reading 1 s and 2 s are passed over
// and 01:02:03.50 gives 3600 + 120 + 3.5 = 3723.5. N/A gives no value, not zero.
TEST(OutputLength, ReadsTheInputsOwnDurationLine) {
    const struct {
        const char* log;
        std::optional<double> seconds;
    } cases[] = {
        {"Input #0, mp3, from '<file>':\n  Duration: 00:05:00.04, start: 0.025057, bitrate: 192 "
         "kb/s\n",
         300.04},
        // A tag that copies the line comes first, indented as every tag is.
        {"Input #0, wav, from '<file>':\n  Metadata:\n    comment         : x\n"
         "                    :   Duration: 00:00:01.00, start: 0\n"
         "    Duration: 00:00:02.00, start: 0\n"
         "  Duration: 01:02:03.50, bitrate: 1411 kb/s\n",
         3723.5},
        {"  Duration: N/A, bitrate: N/A\n", std::nullopt},
        {"nothing here", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> seconds = ReadDurationSeconds(QString::fromLatin1(c.log));
        // An assertion, because the comparison below dereferences both optionals and needs them to
        // agree on holding a value.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.log;
        if (seconds) {
            EXPECT_NEAR(*seconds, *c.seconds, 1e-9) << c.log;
        }
    }
}

} // namespace

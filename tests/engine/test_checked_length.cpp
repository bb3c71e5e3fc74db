// The decode check's verdict on an output's length, as the run takes it: the
// source's length from the analysis pass's decode or else its header, the
// check's own failure, and whether the row may complete. A full disk leaves
// outputs like these with the encoder's code 0.

#include "QStringPrinter.h"
#include "RowStatusPrinter.h"
#include "TestEnvironment.h"
#include "engine/run/CheckedLength.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRate = 44100;

const char* const kHeader30s = "Input #0, wav, from 'song.wav':\n"
                               "  Duration: 00:00:30.00, bitrate: 1411 kb/s\n";
const char* const kMp3Header3s = "Input #0, mp3, from 'song.mp3':\n"
                                 "  Duration: 00:00:03.03, start: 0.025057, bitrate: 128 kb/s\n";
const char* const kGuessed30s =
    "[mp3 @ 0x5555] Estimating duration from bitrate, this may be inaccurate\n"
    "Input #0, mp3, from 'song.mp3':\n"
    "  Duration: 00:00:30.00, start: 0.000000, bitrate: 128 kb/s\n";
const char* const kNoLength = "Input #0, mp3, from 'song.mp3':\n  Duration: N/A, bitrate: N/A\n";

std::optional<LevelReading> Decoded(double seconds) {
    if (seconds < 0)
        return std::nullopt; // no audio came
    LevelReading reading;
    reading.sampleRateHz = kRate;
    reading.channels = 2;
    reading.frames = qint64(seconds * kRate);
    reading.samplePeakDb = -1.0;
    reading.meanLevelDb = -12.0;
    return reading;
}

struct Case {
    const char* name;
    double sourceDecodedSeconds; // the analysis pass's decode; < 0: none
    const char* sourceLog;
    const char* extension;
    double outputSeconds; // the check's decode; < 0: no audio
    const char* checkError;
    bool exitedNormally;
    int exitCode;
    OutputLength expected;
};

const Case kCases[] = {
    {"whole, against the decoded source", 30.0, kHeader30s, "wav", 30.0, "", true, 0,
     OutputLength::Whole},
    {"whole MP3 with its padding", 30.0, kHeader30s, "mp3", 30.0 + 2000.0 / kRate, "", true, 0,
     OutputLength::Whole},
    {"cut off 4 s early", 30.0, kHeader30s, "mp3", 26.0, "", true, 0, OutputLength::Shorter},
    {"more audio than the source", 30.0, kHeader30s, "flac", 31.0, "", true, 0,
     OutputLength::Longer},
    {"the decode names an error", 30.0, kHeader30s, "m4a", 30.0,
     "Invalid data found when processing input", true, 0, OutputLength::Undecodable},
    {"the decode ends with code 1", 30.0, kHeader30s, "m4a", 30.0, "", true, 1,
     OutputLength::Undecodable},
    {"the decoder crashed", 30.0, kHeader30s, "ogg", 30.0, "", false, 0, OutputLength::Undecodable},
    {"no audio decoded", 30.0, kHeader30s, "m4a", -1, "", true, 0, OutputLength::Undecodable},
    // The decode, not the header, is the source's length when both are known.
    {"decoded source shorter than its header", 20.0, kHeader30s, "wav", 20.0, "", true, 0,
     OutputLength::Whole},
    // No analysis decoded the source: a header's length is not the audio's
    // (a truncated file claims more than it holds), so only the decode counts.
    {"header length, whole", -1, kHeader30s, "wav", 30.0, "", true, 0, OutputLength::Whole},
    {"header length, truncated source", -1, kHeader30s, "wav", 26.0, "", true, 0,
     OutputLength::Whole},
    {"header length, undecodable still fails", -1, kHeader30s, "wav", -1, "", true, 0,
     OutputLength::Undecodable},
    {"MP3 header with its padding, whole", -1, kMp3Header3s, "mp3", 3.0, "", true, 0,
     OutputLength::Whole},
    // A length guessed from the bitrate or not stated: only the decode is judged.
    {"guessed length, not judged", -1, kGuessed30s, "mp3", 26.0, "", true, 0, OutputLength::Whole},
    {"no length, not judged", -1, kNoLength, "mp3", 26.0, "", true, 0, OutputLength::Whole},
    {"no length, undecodable still fails", -1, kNoLength, "mp3", -1, "", true, 0,
     OutputLength::Undecodable},
};

TEST(CheckedLength, OnlyAWholeOutputCompletes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EncoderOutcome check;
        check.started = true;
        check.exitedNormally = c.exitedNormally;
        check.exitCode = c.exitCode;
        check.errorText = QString::fromLatin1(c.checkError);
        check.levels = Decoded(c.outputSeconds);
        const std::optional<SourceLength> sourceSeconds =
            SourceSeconds(Decoded(c.sourceDecodedSeconds), QString::fromLatin1(c.sourceLog));
        const OutputLength length =
            JudgeCheckedOutput(QString::fromLatin1(c.extension), sourceSeconds, check);
        EXPECT_EQ(int(length), int(c.expected));
        const std::optional<RowStatus> refusal = RefusalForOutputLength(length);
        if (c.expected == OutputLength::Whole) {
            EXPECT_FALSE(refusal.has_value());
        } else {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(*refusal, RowStatus::failed(RowStatus::Failure::CannotConvert));
        }
    }
}

} // namespace

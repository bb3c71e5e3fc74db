// Predicting a limited file's loudness from its first pass: ebur128's frame
// lines read, and the prediction judged against the real limiter on a real
// speech recording, measured by FFmpeg.

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/levels/Loudness.h"
#include "engine/levels/LoudnessBlocks.h"
#include "RecordingProgress.h"
#include "RunEncoder.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNoPeak = -std::numeric_limits<float>::infinity();

TEST(LoudnessBlockLine, ReadsFrameLinesOnly) {
    struct Case {
        const char* name;
        const char* line;
        bool block;
        float momentary;
        float peak;
    } cases[] = {
        {"stereo",
         "[Parsed_ebur128_0 @ 0x55b5ae239600] t: 0.499977   TARGET:-23 LUFS    M: -33.8 S:-120.7"
         "     I: -35.1 LUFS       LRA:   0.0 LU  FTPK: -17.2 -13.9 dBFS  TPK: -13.9 -13.9 dBFS\n",
         true, -33.8f, -13.9f},
        {"mono, above full scale",
         "[Parsed_ebur128_0 @ 0x1] t: 12.3       TARGET:-23 LUFS    M:  -8.0 S: -9.0     I: -9.5 "
         "LUFS       LRA:   2.0 LU  FTPK:   0.4 dBFS  TPK:   0.4 dBFS",
         true, -8.0f, 0.4f},
        {"silence before the first block",
         "[Parsed_ebur128_0 @ 0x1] t: 0.1        TARGET:-23 LUFS    M:-120.7 S:-120.7     I: -70.0 "
         "LUFS       LRA:   0.0 LU  FTPK:   -inf   -inf dBFS  TPK:   -inf   -inf dBFS",
         true, -120.7f, kNoPeak},
        {"the summary", "    I:         -19.2 LUFS", false, 0, 0},
        {"a tag that looks like one", "    title           : t: 1 TARGET:-23 LUFS M: x", false, 0, 0},
        {"a tag's line that copies a whole frame line",
         "                    : [Parsed_ebur128_0 @ 0x1] t: 1 TARGET:-23 LUFS    M: -1.0 S: -1.0"
         "     I: -1.0 LUFS       LRA:   0.0 LU  FTPK:  -0.1 dBFS  TPK:  -0.1 dBFS",
         false, 0, 0},
        {"another filter's context", "[Parsed_volume_0 @ 0x1] t: 1 TARGET:-23 LUFS    M: -1.0 S:",
         false, 0, 0},
        {"no true peak asked: the meter's comes later",
         "[Parsed_ebur128_0 @ 0x1] t: 1 TARGET:-23 LUFS    M: -20.0 S: -20.0     I: -20.0 LUFS"
         "       LRA:   0.0 LU",
         true, -20.0f, kNoPeak},
    };
    for (const Case& c : cases) {
        const std::optional<LoudnessBlock> block = ParseLoudnessBlockLine(QString(c.line));
        ASSERT_EQ(block.has_value(), c.block) << c.name;
        if (c.block) {
            EXPECT_FLOAT_EQ(block->momentaryLufs, c.momentary) << c.name;
            EXPECT_FLOAT_EQ(block->truePeakDb, c.peak) << c.name;
        }
    }
}

TEST(LoudnessPrediction, WithoutTheLimiterTheGainIsThePlainOne) {
    // Quiet frames below the relative gate do not count: two loud blocks at
    // -20 and many at -50 integrate to -20, so a gain reaches a target by
    // exactly the difference while no peak passes the ceiling.
    std::vector<LoudnessBlock> blocks(40, LoudnessBlock{-50.0f, -30.0f});
    blocks.insert(blocks.end(), 2, LoudnessBlock{-20.0f, -10.0f});
    EXPECT_NEAR(GainForLimitedLoudness(blocks, -20.0, 0.0, 0.0), 0.0, 0.01);
    EXPECT_NEAR(GainForLimitedLoudness(blocks, -15.0, 3.0, 0.0), 5.0, 0.01);
    // The limiter only takes off: past the ceiling the target needs more
    // gain than the plain difference.
    EXPECT_GT(GainForLimitedLoudness(blocks, -5.0, 15.0, 0.0), 15.5);
    EXPECT_EQ(GainForLimitedLoudness({}, -16.0, 4.0, -1.0), 4.0);
}

// The meter reads a frame holding a sample that is no number as +inf; that
// frame keeps ebur128's peak, and the prediction stays a number.
TEST(LoudnessPrediction, AFramePeakOverEveryNumberIsLeftOut) {
    std::vector<LoudnessBlock> blocks(20, LoudnessBlock{-20.0f, kNoPeak});
    std::vector<float> peaks(20, -3.0f);
    peaks[7] = std::numeric_limits<float>::infinity();
    TakeFramePeaks(blocks, peaks);
    EXPECT_EQ(blocks[7].truePeakDb, kNoPeak);
    EXPECT_EQ(blocks[8].truePeakDb, -3.0f);
    const double gain = GainForLimitedLoudness(blocks, -16.0, 4.0, -1.0);
    EXPECT_TRUE(std::isfinite(gain)) << gain;
}

class PredictionOnSpeech : public ::testing::Test {
protected:
    static QString Run(const QStringList& arguments) {
        QString log;
        RunTool(GetEncoderPath(), arguments, &log);
        return log;
    }
    static double LoudnessAfter(double gainDb, double ceilingDb) {
        const QString chain =
            QStringLiteral("volume=%1dB,").arg(gainDb, 0, 'f', 2) + LimiterFilter(ceilingDb, 0) +
            QStringLiteral(",ebur128=framelog=verbose");
        const QString log = Run({"-hide_banner", "-nostdin", "-nostats", "-i", LOUDMILL_SPEECH_FILE,
                                 "-af", chain, "-f", "null", "-"});
        return ParseIntegratedLoudness(log).value_or(NAN);
    }
};

// The real speech recording (-19.2 LUFS, true peak -2.1 dBTP) taken to a
// target that needs the limiter: the plain gain falls short by more than a
// decibel, the predicted one lands within half an LU.
TEST_F(PredictionOnSpeech, PredictedGainReachesTheTargetThroughTheLimiter) {
    ASSERT_TRUE(QFileInfo::exists(LOUDMILL_SPEECH_FILE));
    // The first pass as the program runs it: ebur128's frames from the log,
    // their peaks from the meter.
    EncoderRequest request;
    request.program = GetEncoderPath();
    request.arguments = EbuAnalysisArguments(LOUDMILL_SPEECH_FILE);
    request.logPath = MakeTestFolder("prediction") + "/pass.log";
    request.collectLoudnessBlocks = true;
    request.metering = Metering::TruePeak;
    RecordingProgress progress;
    const EncoderOutcome pass = RunEncoder(request, progress);
    ASSERT_TRUE(pass.levels.has_value()) << pass.log.toStdString();
    EXPECT_NEAR(pass.levels->truePeakDb, -2.1, 0.15);
    std::vector<LoudnessBlock> blocks = pass.loudnessBlocks;
    TakeFramePeaks(blocks, pass.levels->framePeaksDb);
    const std::optional<double> integrated = ParseIntegratedLoudness(pass.log);
    ASSERT_TRUE(integrated.has_value()) << pass.log.toStdString();
    EXPECT_NEAR(double(blocks.size()), 55.0, 2.0); // 5.5 s
    EXPECT_NEAR(double(pass.levels->framePeaksDb.size()), double(blocks.size()), 1.0);
    // Unlimited, the frames integrate to ebur128's own figure.
    EXPECT_NEAR(GainForLimitedLoudness(blocks, *integrated, 0.0, 0.0), 0.0, 0.2);

    struct {
        double targetLufs, ceilingDb;
    } cases[] = {{-16.0, -6.0}, {-14.0, -4.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 LUFS through %2 dB").arg(c.targetLufs).arg(c.ceilingDb)
                         .toStdString());
        const double plain = c.targetLufs - *integrated;
        const double predicted = GainForLimitedLoudness(blocks, c.targetLufs, plain, c.ceilingDb);
        EXPECT_GT(predicted, plain + 1.0);
        EXPECT_LT(LoudnessAfter(plain, c.ceilingDb), c.targetLufs - 1.0);
        EXPECT_NEAR(LoudnessAfter(predicted, c.ceilingDb), c.targetLufs, 0.5);
    }
}

} // namespace

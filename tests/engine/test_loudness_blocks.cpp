// Predicting a limited file's loudness from its first pass: the meter's
// 100 ms blocks, and the prediction judged against the real limiter on a
// real speech recording, measured by FFmpeg.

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
// frame counts no peak, and the prediction stays a number.
TEST(LoudnessPrediction, AFramePeakOverEveryNumberIsLeftOut) {
    LevelReading reading;
    reading.framePeaksDb.assign(20, -3.0f);
    reading.framePeaksDb[7] = std::numeric_limits<float>::infinity();
    reading.loudness.emplace();
    reading.loudness->momentaryLufs.assign(20, -20.0f);
    const std::vector<LoudnessBlock> blocks = BlocksOf(reading);
    ASSERT_EQ(blocks.size(), 20u);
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
            QStringLiteral(",ebur128=framelog=verbose:dualmono=true");
        const QString log = Run({"-hide_banner", "-nostdin", "-nostats", "-i", LOUDMILL_SPEECH_FILE,
                                 "-af", chain, "-f", "null", "-"});
        const QRegularExpressionMatch m =
            QRegularExpression("I:\\s*(\\S+) LUFS").match(log, log.lastIndexOf("Summary:"));
        return m.hasMatch() ? m.captured(1).toDouble() : NAN;
    }
};

// The real speech recording (-16.2 LUFS heard as mono on two speakers, true peak -2.1 dBTP) taken to a
// target that needs the limiter: the plain gain falls short by more than a
// decibel, the predicted one lands within half an LU.
TEST_F(PredictionOnSpeech, PredictedGainReachesTheTargetThroughTheLimiter) {
    ASSERT_TRUE(QFileInfo::exists(LOUDMILL_SPEECH_FILE));
    // The first pass as the program runs it: the meter's blocks and loudness.
    EncoderRequest request;
    request.program = GetEncoderPath();
    request.arguments = LoudnessAnalysisArguments(LOUDMILL_SPEECH_FILE);
    request.logPath = MakeTestFolder("prediction") + "/pass.log";
    request.metering = Metering::Loudness;
    RecordingProgress progress;
    const EncoderOutcome pass = RunEncoder(request, progress);
    ASSERT_TRUE(pass.levels.has_value()) << pass.log.toStdString();
    EXPECT_NEAR(pass.levels->truePeakDb, -2.1, 0.15);
    const std::vector<LoudnessBlock> blocks = BlocksOf(*pass.levels);
    ASSERT_TRUE(pass.levels->loudness.has_value());
    const std::optional<double> integrated = pass.levels->loudness->integratedLufs;
    ASSERT_TRUE(integrated.has_value()) << pass.log.toStdString();
    EXPECT_NEAR(double(blocks.size()), 55.0, 2.0); // 5.5 s
    EXPECT_NEAR(double(pass.levels->framePeaksDb.size()), double(blocks.size()), 1.0);
    // Unlimited, the frames integrate to the meter's own figure.
    EXPECT_NEAR(GainForLimitedLoudness(blocks, *integrated, 0.0, 0.0), 0.0, 0.2);

    struct {
        double targetLufs, ceilingDb;
    } cases[] = {{-13.0, -6.0}, {-11.0, -4.5}};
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

// The level plan: the one place that decides a file's gain, limiter,
// ceiling, bitrate and decode check from the options and the measurement,
// and what a decode check changes for the next encode.

#include "QStringPrinter.h"
#include "engine/levels/LevelPlan.h"
#include "settings/Options.h"

#include <cmath>
#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr int kMp3 = 0, kWav = 1, kOgg = 3, kM4a = 7, kOpus = 8;
constexpr int k100 = 0, k250 = 3, k650 = 11, kLufs16 = 12, kLufs23 = 13;
constexpr int k128Kbps = 5, k320Kbps = 10;

Options With(int format, int volume, ClipMode clip = ClipMode::LimitPeaks) {
    Options o;
    o.formatIndex = format;
    o.volumeIndex = volume;
    o.clipModeIndex = int(clip);
    return o;
}

Options WithBitrate(Options o, int bitrateIndex) {
    o.changeBitrate = true;
    o.bitrateIndex = bitrateIndex;
    return o;
}

Options VolumeOff() {
    Options o = With(kMp3, k250);
    o.changeVolume = false;
    return o;
}

FileAnalysis Peak(double db) {
    FileAnalysis a;
    a.peakDb = db;
    return a;
}

FileAnalysis Loudness(double lufs, double truePeakDb) {
    FileAnalysis a;
    a.loudnessLufs = lufs;
    a.truePeakDb = truePeakDb;
    return a;
}

FileAnalysis Source(int rateHz, int channels, int kbps) {
    FileAnalysis a;
    a.source.rateHz = rateHz;
    a.source.channels = channels;
    a.source.bitrateKbps = kbps;
    return a;
}

using V = LevelPlan::Volume;
using Verdict = LoudnessVerdict;

} // namespace

TEST(LevelPlan, DecisionsPerModeFormatAndMeasurement) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Options options;
        FileAnalysis measured;
        V volume;
        double level; // factor for a boost, dB for a target
        double ceilingDb;
        bool limiter; // the limiter is in the chain
        std::optional<int> kbps;
        bool check;
        CheckKind checkKind;
        Verdict verdict;
        std::optional<int> applied;
    } cases[] = {
        // clang-format off
        // name, options, measurement,
        //   volume, level, ceiling, limiter, bitrate, check, check kind, verdict, applied %
        {"limit, MP3 at the encoder's own bitrate", With(kMp3, k250), {},
         V::Limited, 2.5, -2.5, true, {}, true, CheckKind::SamplePeak, Verdict::NotMeasured, {}},
        {"limit, MP3 at a chosen 320 kbit/s: the top band",
         WithBitrate(With(kMp3, k250), k320Kbps), {},
         V::Limited, 2.5, -1.0, true, 320, true, CheckKind::SamplePeak, Verdict::NotMeasured, {}},
        {"limit, Ogg following a 48 kHz stereo source's 320 kbit/s", With(kOgg, k250),
         Source(48000, 2, 320),
         V::Limited, 2.5, -1.0, true, 320, true, CheckKind::SamplePeak, Verdict::NotMeasured, {}},
        {"limit, Opus mono asked 320: capped at 256", WithBitrate(With(kOpus, k250), k320Kbps),
         Source(48000, 1, 0),
         V::Limited, 2.5, -2.0, true, 256, true, CheckKind::SamplePeak, Verdict::NotMeasured, {}},
        {"limit, WAV: no check, no bitrate", With(kWav, k650), Source(44100, 2, 0),
         V::Limited, 6.5, -1.2, true, {}, false, CheckKind::SamplePeak, Verdict::NotMeasured, {}},
        {"limit at 100 %: nothing to limit or check", With(kMp3, k100), {},
         V::Limited, 1.0, -2.5, false, {}, false, CheckKind::SamplePeak, Verdict::NotMeasured, {}},
        {"let it clip", With(kMp3, k250, ClipMode::LetClip), Peak(-1.0),
         V::EncoderVolume, 1.0, -2.5, false, {}, false, CheckKind::SamplePeak,
         Verdict::NotMeasured, {}},
        {"lower, loud file: 150 % puts its peak on the ceiling",
         With(kMp3, k250, ClipMode::LowerBoost), Peak(-6.0),
         V::Lowered, 1.496236, -2.5, false, {}, true, CheckKind::SamplePeak,
         Verdict::NotMeasured, 150},
        // Its peaks start just under full scale; the check lowers them as
        // far as the decode needs.
        // A boost makes up LAME's own 0.45 dB loss, so the level is kept.
        {"lower, file past the ceiling keeps its level, the limiter on its peaks",
         With(kMp3, k250, ClipMode::LowerBoost), Peak(-0.5),
         V::Limited, 1.053174, -1.0, true, {}, true, CheckKind::SamplePeak, Verdict::NotMeasured, {}},
        {"lower at 100 %, file past the ceiling: its peaks limited too",
         With(kMp3, k100, ClipMode::LowerBoost), Peak(-0.5),
         V::Limited, 1.0, -1.0, true, {}, true, CheckKind::SamplePeak, Verdict::NotMeasured, {}},
        {"lower at 100 %, clear of the ceiling: re-encoded as it is, and checked",
         With(kMp3, k100, ClipMode::LowerBoost), Peak(-6.0),
         V::Lowered, 1.0, -2.5, false, {}, true, CheckKind::SamplePeak, Verdict::NotMeasured, 100},
        {"lower, WAV past its ceiling: limited, no check",
         With(kWav, k250, ClipMode::LowerBoost), Peak(-0.5),
         V::Limited, 1.0, -1.2, true, {}, false, CheckKind::SamplePeak, Verdict::NotMeasured, {}},
        {"lower, peak unknown: the limiter", With(kMp3, k250, ClipMode::LowerBoost), {},
         V::Limited, 2.5, -2.5, true, {}, true, CheckKind::SamplePeak, Verdict::NotMeasured, {}},
        {"-16 LUFS, MP3: the format's lower ceiling, limited, LAME's loss made up",
         With(kMp3, kLufs16), Loudness(-30.5, -12.25),
         V::ToLoudness, 14.95, -2.5, true, {}, true, CheckKind::Loudness, Verdict::Normalize, {}},
        {"-16 LUFS, Ogg: no encoder loss", With(kOgg, kLufs16), Loudness(-30.5, -17.0),
         V::ToLoudness, 14.5, -2.5, false, {}, true, CheckKind::Loudness, Verdict::Normalize, {}},
        {"-23 LUFS, WAV: the target's -1.5 dBTP, peaks under it: exact, unchecked",
         With(kWav, kLufs23), Loudness(-30.5, -9.1),
         V::ToLoudness, 7.5, -1.5, false, {}, false, CheckKind::Loudness, Verdict::Normalize, {}},
        {"-16 LUFS, silence is left as it is", With(kMp3, kLufs16), Loudness(-inf, -inf),
         V::Unchanged, 0, -2.5, false, {}, false, CheckKind::Loudness, Verdict::LeaveAsIs, {}},
        {"-16 LUFS, 34 dB away: refused", With(kMp3, kLufs16), Loudness(-50.0, -30.0),
         V::Unchanged, 0, -2.5, false, {}, false, CheckKind::Loudness, Verdict::TooQuiet, {}},
        {"-16 LUFS, nothing measured", With(kMp3, kLufs16), Peak(-3.0),
         V::Unchanged, 0, -2.5, false, {}, false, CheckKind::Loudness, Verdict::NotMeasured, {}},
        {"volume off", VolumeOff(), Peak(-3.0),
         V::Unchanged, 1.0, -2.5, false, {}, false, CheckKind::SamplePeak,
         Verdict::NotMeasured, {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LevelPlan plan(c.options, c.measured);
        EXPECT_EQ(plan.volume(), c.volume);
        if (c.volume == V::ToLoudness) {
            EXPECT_NEAR(plan.gainDb(), c.level, 1e-9);
        } else if (c.volume != V::Unchanged) {
            EXPECT_NEAR(plan.factor(), c.level, 1e-6);
        }
        EXPECT_DOUBLE_EQ(plan.ceilingDb(), c.ceilingDb);
        EXPECT_EQ(plan.limited(), c.limiter);
        EXPECT_EQ(plan.bitrateKbps(), c.kbps);
        EXPECT_EQ(plan.decodeCheck(), c.check);
        EXPECT_EQ(plan.checkKind(), c.checkKind);
        EXPECT_EQ(plan.verdict(), c.verdict);
        EXPECT_EQ(plan.appliedBoostPercent(), c.applied);
        // A checked boost reads its source's level on the way; a target does not.
        EXPECT_EQ(plan.measuresSourceLevel(), c.check && c.volume != V::ToLoudness);
        // WAV and FLAC limit oversampled at the source's rate.
        EXPECT_EQ(plan.oversampleRateHz(),
                  c.options.formatIndex == kWav ? c.measured.source.rateHz : 0);
    }
}

// A file whose true peak after the gain stays under the limiter's ceiling and
// leaves room for the format's largest measured overshoot (plus a margin)
// under the true peak the check enforces is encoded with a plain gain: no
// limiter, no check. One near the ceiling, or whose true peak is unknown,
// keeps both.
TEST(LevelPlan, APlainGainFarUnderTheCeilingNeedsNoLimiterAndNoCheck) {
    FileAnalysis unknownPeak = Loudness(-30.0, -20.0);
    unknownPeak.truePeakDb.reset();
    const auto peaks = [](double sampleDb, double trueDb) {
        FileAnalysis a = Loudness(-30.0, trueDb);
        a.peakDb = sampleDb;
        return a;
    };
    const struct {
        const char* name;
        Options options;
        FileAnalysis measured;
        bool plain;
        bool limiter;
        bool check;
        double heardDb; // plain gains: what the row says
    } cases[] = {
        // clang-format off
        {"limit 150 %, MP3, true peak -20: far under", With(kMp3, 1), Loudness(-30, -20.0),
         true, false, false, 3.522 - 0.45},
        {"limit 250 %, MP3, true peak -3: on the ceiling", With(kMp3, k250), Loudness(-20, -3.0),
         false, true, true, 0},
        {"limit 250 %, MP3, true peak unknown", With(kMp3, k250), unknownPeak,
         false, true, true, 0},
        {"limit 650 %, WAV, true peak -20: no limiter", With(kWav, k650), Loudness(-30, -20.0),
         true, false, false, 16.258},
        {"limit 650 %, WAV, true peak -16: past its ceiling", With(kWav, k650), Loudness(-30, -16.0),
         false, true, false, 0},
        {"lower 250 %, MP3, peak -20: the whole boost, unchecked",
         With(kMp3, k250, ClipMode::LowerBoost), peaks(-20.2, -20.0), true, false, false, 7.959 - 0.45},
        {"lower 250 %, MP3, peak -6: on its ceiling, clear of LAME's small overshoot",
         With(kMp3, k250, ClipMode::LowerBoost), peaks(-6.0, -5.9), true, false, false,
         3.5 - 0.45},
        {"lower 250 %, Opus at 128 kbit/s, peak -6: on its ceiling, within its overshoot",
         WithBitrate(With(kOpus, k250, ClipMode::LowerBoost), k128Kbps), peaks(-6.0, -5.9),
         false, false, true, 0},
        {"-23 LUFS, MP3, true peak -20", With(kMp3, kLufs23), Loudness(-30, -20.0),
         true, false, false, 7.0},
        {"-23 LUFS, WAV, true peak -20", With(kWav, kLufs23), Loudness(-30, -20.0),
         true, false, false, 7.0},
        {"-16 LUFS, MP3, true peak -12: limited", With(kMp3, kLufs16), Loudness(-30, -12.0),
         false, true, true, 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options options = c.options;
        const LevelPlan plan(options, c.measured);
        EXPECT_EQ(plan.plainGain(), c.plain);
        EXPECT_EQ(plan.limited(), c.limiter);
        EXPECT_EQ(plan.decodeCheck(), c.check);
        if (c.plain) {
            EXPECT_FALSE(plan.measuresSourceLevel());
            EXPECT_NEAR(plan.plainGainHeardDb(), c.heardDb, 0.01);
        }
        // The voice leveller's gain follows the audio: never a plain gain.
        options.evenVoices = true;
        EXPECT_FALSE(LevelPlan(options, c.measured).plainGain());
    }
}

// A decode check's finding, taken by the plan: each reading asks for the
// change that fixes it, and the plan's next encode follows.
TEST(LevelPlan, DecodeCheckCorrectsTheNextEncode) {
    // A boost whose decode reaches full scale: the ceiling comes down by the
    // overshoot and half a dB, and again from there.
    LevelPlan boost(With(kMp3, k250), {});
    CheckReading clipped;
    clipped.samplePeakDb = 0.3;
    CheckFinding finding = boost.judgeCheck(clipped);
    ASSERT_EQ(finding.why, QStringList{"decoded peak 0.30 dBFS reaches full scale"});
    boost.correct(finding.next);
    EXPECT_NEAR(boost.ceilingDb(), -2.5 - 0.8, 1e-9);
    clipped.samplePeakDb = -0.00012; // the top 16-bit sample is full scale
    finding = boost.judgeCheck(clipped);
    EXPECT_EQ(finding.why.size(), 1);
    boost.correct(finding.next);
    EXPECT_NEAR(boost.ceilingDb(), -2.5 - 0.8 - 0.5, 1e-9);
    CheckReading clear;
    clear.samplePeakDb = -0.5;
    clear.truePeakDb = -0.6;
    clear.loudnessLufs = -3.0; // a boost has no loudness to miss
    EXPECT_TRUE(boost.judgeCheck(clear).why.isEmpty());
    // No sample at full scale, but the peaks between them past -0.5 dBTP.
    CheckReading between = clear;
    between.truePeakDb = 0.2;
    finding = boost.judgeCheck(between);
    ASSERT_EQ(finding.why, QStringList{"decoded true peak 0.20 dBTP"});
    const double before = boost.ceilingDb();
    boost.correct(finding.next);
    EXPECT_NEAR(boost.ceilingDb(), before - 1.2, 1e-9);

    // A boost that came out quieter than its source (a dense master through
    // AAC's low ceiling) keeps its level from then on: gain 1, the limiter
    // on the peaks alone from -1 dBFS; still short, the gain makes up twice
    // the shortfall, at most 1 dB; within 0.1 dB it is kept.
    LevelPlan dense(With(kM4a, k250), {});
    ASSERT_NEAR(dense.ceilingDb(), -4.5, 1e-9);
    CheckReading quieter;
    quieter.samplePeakDb = -2.9;
    quieter.truePeakDb = -2.8;
    quieter.levelChangeDb = -1.6;
    finding = dense.judgeCheck(quieter);
    ASSERT_EQ(finding.why, QStringList{"level -1.60 dB under the source; keeping its level"});
    dense.correct(finding.next);
    EXPECT_TRUE(dense.peaksOnly());
    EXPECT_TRUE(dense.limited());
    EXPECT_DOUBLE_EQ(dense.factor(), 1.0);
    EXPECT_NEAR(dense.ceilingDb(), -1.0, 1e-9);
    CheckReading shortBy = quieter;
    shortBy.truePeakDb = -0.6;
    shortBy.levelChangeDb = -0.4;
    finding = dense.judgeCheck(shortBy);
    ASSERT_EQ(finding.why, QStringList{"level -0.40 dB under the source"});
    dense.correct(finding.next);
    EXPECT_NEAR(dense.factor(), std::pow(10.0, 0.8 / 20), 1e-9);
    EXPECT_NEAR(dense.ceilingDb(), -1.0, 1e-9);
    shortBy.levelChangeDb = -0.3;
    dense.correct(dense.judgeCheck(shortBy).next);
    EXPECT_NEAR(dense.factor(), std::pow(10.0, 1.0 / 20), 1e-9);
    shortBy.levelChangeDb = -0.05;
    EXPECT_TRUE(dense.judgeCheck(shortBy).why.isEmpty());
    // A boost that came out louder is left alone, and so is 100 %.
    CheckReading louder = shortBy;
    louder.levelChangeDb = 2.0;
    EXPECT_TRUE(LevelPlan(With(kM4a, k250), {}).judgeCheck(louder).why.isEmpty());

    // A target missed by 1.2 LU with the true peak past -1 dBTP: the ceiling
    // comes down and the plain gain is corrected by the miss.
    LevelPlan target(With(kMp3, kLufs16), Loudness(-30.5, -12.25));
    CheckReading missed;
    missed.truePeakDb = -0.5;
    missed.loudnessLufs = -17.2;
    finding = target.judgeCheck(missed);
    EXPECT_EQ(finding.why, (QStringList{"decoded true peak -0.50 dBTP",
                                        "decoded loudness -17.20 LUFS, target -16"}));
    target.correct(finding.next);
    EXPECT_NEAR(target.ceilingDb(), -2.5 - 1.0, 1e-9);
    EXPECT_NEAR(target.gainDb(), 14.95 + 1.2, 1e-9);
    CheckReading close;
    close.truePeakDb = -1.2;
    close.loudnessLufs = -16.25;
    EXPECT_TRUE(target.judgeCheck(close).why.isEmpty());

    // A limited file with frames: its gain is the prediction's, so the miss
    // moves the prediction's aim rather than the gain itself.
    FileAnalysis framed = Loudness(-30.5, -12.25);
    // Mostly clear of the ceiling, a few frames far past it.
    framed.loudnessBlocks.assign(45, LoudnessBlock{-30.5f, -20.0f});
    framed.loudnessBlocks.insert(framed.loudnessBlocks.end(), 5, LoudnessBlock{-30.5f, -12.25f});
    LevelPlan predicted(With(kMp3, kLufs16), framed);
    ASSERT_TRUE(predicted.limited());
    CheckReading quiet;
    quiet.loudnessLufs = -17.0;
    finding = predicted.judgeCheck(quiet);
    EXPECT_DOUBLE_EQ(finding.next.predictionOffsetLu, -1.0);
    EXPECT_DOUBLE_EQ(finding.next.gainCorrectionDb, 0.0);
    const double aimed = predicted.gainDb();
    EXPECT_GT(aimed, 14.5); // the limiter's loss made up for
    predicted.correct(finding.next);
    EXPECT_NEAR(predicted.gainDb() - aimed, 1.0, 0.3);
}

// A target the limiter could reach only by squeezing the file: every block
// peaks 18 dB over its loudness, so -16 LUFS from -30.5 would take about
// 14 dB off every block. The gain stops where the limiter takes 9 dB, the
// file lands under its target, and the check does not push it further.
TEST(LevelPlan, LimiterTakesAtMostNineDbOffAnyBlock) {
    FileAnalysis dense = Loudness(-30.5, -12.25);
    dense.loudnessBlocks.assign(100, LoudnessBlock{-30.5f, -12.25f});
    LevelPlan plan(With(kOgg, kLufs16), dense);
    ASSERT_TRUE(plan.limited());
    EXPECT_TRUE(plan.limitingCapped());
    EXPECT_LE(plan.mostLimitingDb(), 9.0 + 1e-6);
    EXPECT_GT(plan.mostLimitingDb(), 8.9);
    // Ogg's ceiling at its own bitrate -2.5 dBFS, the peak at -12.25: 9 dB of
    // limiting past the 9.75 dB that puts the peak on the ceiling, at the
    // model's 0.8 share of the excess.
    EXPECT_NEAR(plan.gainDb(), 9.75 + 9.0 / 0.8, 0.05);

    CheckReading under;
    under.truePeakDb = -2.6;
    under.loudnessLufs = -19.3;
    EXPECT_TRUE(plan.judgeCheck(under).why.isEmpty());
    CheckReading over = under;
    over.loudnessLufs = -15.2; // over the target: that is still corrected
    EXPECT_EQ(plan.judgeCheck(over).why.size(), 1);

    // A file that needs the limiter only on its few loud frames is not held back.
    FileAnalysis sparse = Loudness(-30.5, -12.25);
    sparse.loudnessBlocks.assign(95, LoudnessBlock{-30.5f, -20.0f});
    sparse.loudnessBlocks.insert(sparse.loudnessBlocks.end(), 5, LoudnessBlock{-30.5f, -12.25f});
    EXPECT_FALSE(LevelPlan(With(kOgg, kLufs16), sparse).limitingCapped());
}

TEST(LevelPlan, LosslessStepsKeepTheDecodedPeakUnderMinusOneDb) {
    EXPECT_EQ(LosslessStepsUnderCeiling(5, -10.0), 5); // 9 dB of room: 5 steps
    EXPECT_EQ(LosslessStepsUnderCeiling(5, -4.0), 1);  // 3 dB: one whole step
    EXPECT_EQ(LosslessStepsUnderCeiling(5, -2.4), 0);  // less than a step
    EXPECT_EQ(LosslessStepsUnderCeiling(5, 0.05), 0);  // at full scale already
}

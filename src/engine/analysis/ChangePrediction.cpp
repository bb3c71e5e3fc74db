/*
 * Works out, without encoding, what the options would do to a measured file: the kind of outcome,
 * the gain asked for and the change that is left of it. A lossless MP3 boost is counted in whole
 * gain steps and returns early. For everything else LevelPlan decides how the volume is changed,
 * and each of its ways fills in the result. Where the plan limits, a loudness predicted from the
 * measured blocks takes the place of the plain gain.
 */
#include "engine/analysis/ChangePrediction.h"

#include "engine/ffmpeg/CodecFacts.h"
#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/levels/LevelPlan.h"
#include "engine/levels/Loudness.h"
#include "engine/mp3/Mp3Gain.h"
#include "settings/Options.h"

#include <algorithm>
#include <cmath>

namespace {

// A limited boost that comes out this much under its gain says so.
constexpr double kLimitedShowsDb = 0.3;
// A target missed by more than this says by how much.
constexpr double kTargetMissLu = 0.5;

// Converts an amplitude factor: 2.0 gives about 6.02 dB, 0.5 about -6.02.
double Db(double factor) {
    return 20.0 * std::log10(factor);
}

} // namespace

PredictedChange PredictChange(const Options& options, const SourceMeasurement& measurement,
                              bool sourceIsMp3, const std::optional<AlbumLevel>& album) {
    PredictedChange change;
    change.album = album.has_value();
    change.mono = measurement.channels == 1;
    change.shortSound = measurement.analysis.shortSound;
    change.targetLufs = options.loudnessTargetLufs();
    const std::optional<double> lufs = measurement.analysis.loudnessLufs;
    const FormatItem* format = options.format();
    const double encoderLoss = format ? EncoderLoudnessLossLu(*format) : 0.0;

    const std::optional<int> percent = options.volumePercent();
    if (options.losslessMp3Boost && percent && sourceIsMp3 && format &&
        QLatin1String(format->extension) == QLatin1String("mp3")) {
        const int asked = GainStepsForDb(Db(*percent / 100.0));
        // Only LetClip keeps all the steps asked for; the other modes hold them under the ceiling
        // by the file's sample peak.
        int steps = options.clipMode() == ClipMode::LetClip
                        ? asked
                        : LosslessStepsUnderCeiling(asked, measurement.samplePeakDb);
        // The album's count can lower a track's steps but never raise them.
        if (album && album->losslessSteps)
            steps = std::min(steps, *album->losslessSteps);
        change.kind = PredictedChange::Kind::Lossless;
        change.askedDb = asked * kMp3GainStepDb;
        change.changeDb = steps * kMp3GainStepDb;
        return change;
    }

    const LevelPlan plan(options, AnalysisFor(AnalysisNeeded(options), measurement), album);
    const std::vector<LoudnessBlock>& blocks = measurement.analysis.loudnessBlocks;
    switch (plan.volume()) {
    case LevelPlan::Volume::Unchanged:
        // Only a loudness target gives a reason for leaving the file alone; otherwise the kind
        // keeps its default.
        if (change.targetLufs && plan.verdict() == LoudnessVerdict::TooQuiet)
            change.kind = PredictedChange::Kind::TooQuiet;
        else if (change.targetLufs && (plan.verdict() == LoudnessVerdict::LeaveAsIs ||
                                       measurement.silent()))
            change.kind = PredictedChange::Kind::Silent;
        return change;
    case LevelPlan::Volume::EncoderVolume:
        change.kind = PredictedChange::Kind::Gain;
        change.askedDb = change.changeDb = Db(*percent / 100.0);
        return change;
    // The percentage remains the gain asked for, while the change comes from the factor the plan
    // settled on.
    case LevelPlan::Volume::Lowered:
        change.kind = PredictedChange::Kind::Gain;
        change.askedDb = Db(*percent / 100.0);
        change.changeDb = Db(plan.factor()) - encoderLoss;
        return change;
    // The change starts as the plain gain less the encoder's loss. If the plan limits and a
    // prediction is to be had, it becomes the predicted loudness minus the measured one: from -20
    // to -13.5 is 6.5 dB, even if 8 were asked for.
    case LevelPlan::Volume::Limited: {
        change.askedDb = Db(plan.factor());
        change.changeDb = change.askedDb - encoderLoss;
        change.kind = PredictedChange::Kind::Gain;
        if (measurement.silent())
            change.kind = PredictedChange::Kind::Silent;
        else if (plan.limited())
            if (const std::optional<double> after =
                    PredictedLoudness(blocks, change.askedDb, plan.ceilingDb()))
                change.changeDb = *after - *lufs - encoderLoss;
        if (measurement.silent())
            return change;
        // The encoder's loss is on both sides, so only the limiter's share counts: with no encoder
        // loss, 6.5 of 8 dB is under 7.7 and is reported.
        if (plan.limited() && change.changeDb < change.askedDb - encoderLoss - kLimitedShowsDb)
            change.kind = PredictedChange::Kind::PeaksLimited;
        if (plan.factor() <= 1.0 && !plan.limited())
            change.kind = PredictedChange::Kind::Unchanged;
        return change;
    }
    case LevelPlan::Volume::ToLoudness: {
        // Here the encoder's loss is already taken off the gain asked for, while the prediction
        // below still works with the plan's full gain.
        change.askedDb = plan.gainDb() - encoderLoss;
        change.changeDb = change.askedDb;
        if (plan.limited())
            if (const std::optional<double> after =
                    PredictedLoudness(blocks, plan.gainDb(), plan.ceilingDb()))
                change.changeDb = *after - *lufs - encoderLoss;
        // An album's track lands where the album's gain takes it; the album
        // as a whole is what reaches the target.
        change.reachedLufs =
            (album && album->loudnessLufs ? *album->loudnessLufs : *lufs) + change.changeDb;
        // Misses count in both directions: for a target of -14, landing at -14.6 is a miss and
        // -14.4 is not.
        change.kind = std::abs(change.reachedLufs - *change.targetLufs) > kTargetMissLu
                          ? PredictedChange::Kind::TargetMissed
                          : PredictedChange::Kind::ToTarget;
        return change;
    }
    }
    return change;
}

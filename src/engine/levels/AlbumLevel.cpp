#include "engine/levels/AlbumLevel.h"

#include "engine/ffmpeg/CodecFacts.h"
#include "engine/levels/LevelPlan.h"
#include "engine/levels/LoudnessBlocks.h"
#include "engine/mp3/Mp3Gain.h"
#include "settings/Options.h"

#include <algorithm>
#include <cmath>

namespace {

// A ceiling no block reaches: the loudness before any limiter.
constexpr double kNoCeilingDb = 1000.0;

// What the limiter at each track's own ceiling takes off its loudness at a
// gain, by the prediction's model; the most over every track.
double MostLoudnessLostDb(const std::vector<FileAnalysis>& tracks,
                          const std::vector<double>& ceilings, double gainDb) {
    double most = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const std::vector<LoudnessBlock>& blocks = tracks[i].loudnessBlocks;
        const std::optional<double> free = PredictedLoudness(blocks, gainDb, kNoCeilingDb);
        const std::optional<double> limited = PredictedLoudness(blocks, gainDb, ceilings[i]);
        if (free && limited)
            most = std::max(most, *free - *limited);
    }
    return most;
}

// The largest gain from `lowest` up to `wanted` at which no track loses more
// than kAlbumShapeLu to the limiter: the limiter then only catches peaks and
// leaves the tracks' levels against each other as they were. The loss only
// grows with the gain.
double GainKeepingShape(const std::vector<FileAnalysis>& tracks,
                        const std::vector<double>& ceilings, double lowest, double wanted) {
    if (MostLoudnessLostDb(tracks, ceilings, wanted) <= kAlbumShapeLu)
        return wanted;
    double low = lowest;
    double high = wanted;
    for (int i = 0; i < 30 && high - low > 0.005; ++i) {
        const double middle = (low + high) / 2;
        if (MostLoudnessLostDb(tracks, ceilings, middle) <= kAlbumShapeLu)
            low = middle;
        else
            high = middle;
    }
    return low;
}

} // namespace

AlbumLevel DecideAlbumLevel(const Options& options, const std::vector<FileAnalysis>& tracks) {
    AlbumLevel album;
    album.tracks = int(tracks.size());
    // One long programme: the blocks of every track side by side, gated together.
    std::vector<LoudnessBlock> all;
    for (const FileAnalysis& track : tracks) {
        all.insert(all.end(), track.loudnessBlocks.begin(), track.loudnessBlocks.end());
        if (track.peakDb)
            album.peakDb = std::max(album.peakDb.value_or(*track.peakDb), *track.peakDb);
    }
    album.loudnessLufs = PredictedLoudness(all, 0, kNoCeilingDb);

    // Each track's own plan knows its format's ceiling at its bitrate.
    std::vector<double> ceilings;
    std::vector<LevelPlan> plans;
    for (const FileAnalysis& track : tracks) {
        plans.emplace_back(options, track);
        ceilings.push_back(plans.back().ceilingDb());
    }

    if (const std::optional<int> target = options.loudnessTargetLufs()) {
        if (!album.loudnessLufs || *album.loudnessLufs <= kSilenceBelowLufs)
            return album;
        const double wanted = *target - *album.loudnessLufs;
        // The limiter works on the gain each format's encode gets.
        const double loss = options.format() ? EncoderLoudnessLossLu(*options.format()) : 0.0;
        album.gainDb =
            GainKeepingShape(tracks, ceilings, wanted - kMostLoudnessGainDb, wanted + loss) - loss;
        album.heldBack = album.gainDb < wanted - 0.05;
        return album;
    }
    const std::optional<int> percent = options.volumePercent();
    if (!percent || options.clipMode() == ClipMode::LetClip)
        return album;
    const double asked = 20.0 * std::log10(*percent / 100.0);
    if (options.losslessMp3Boost) {
        int steps = GainStepsForDb(asked);
        if (album.peakDb)
            steps = LosslessStepsUnderCeiling(steps, *album.peakDb);
        album.losslessSteps = steps;
    }
    if (options.clipMode() == ClipMode::LowerBoost) {
        // Every track's own plan says how far its peak lets it go; a track
        // whose peaks pass the ceiling already takes no boost at all.
        double factor = *percent / 100.0;
        for (const LevelPlan& plan : plans) {
            if (plan.peaksOnly())
                factor = std::min(factor, 1.0);
            else if (plan.volume() == LevelPlan::Volume::Lowered)
                factor = std::min(factor, plan.factor());
        }
        album.gainDb = 20.0 * std::log10(factor);
    } else {
        album.gainDb = asked > 0 ? GainKeepingShape(tracks, ceilings, 0.0, asked) : asked;
    }
    album.heldBack = album.gainDb < asked - 0.05;
    return album;
}

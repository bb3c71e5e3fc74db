#pragma once

// What the options will do to a measured file, said before Start: the plan a
// run would make for it (LevelPlan) and the change in loudness a listener
// would hear, the limiter's share included (the prediction's model,
// LoudnessBlocks) and the encoder's own loss taken off. After the run the row
// shows what the decode check measured instead.

#include "engine/analysis/SourceMeasurement.h"
#include "engine/levels/AlbumLevel.h"

#include <optional>

struct Options;

struct PredictedChange {
    enum class Kind {
        Unchanged,    // no change of level asked
        Gain,         // changeDb, no limiter needed (Let it clip, Lower the boost, a free target)
        PeaksLimited, // changeDb after the limiter, less than the gain asked
        ToTarget,     // changeDb to targetLufs
        TargetMissed, // changeDb, landing at reachedLufs: louder would distort
        Lossless,     // the MP3's own frames: changeDb in 1.5 dB steps
        Silent,       // nothing to raise: left as it is
        TooQuiet,     // more than 30 dB under the target: not converted
    };
    Kind kind = Kind::Unchanged;
    double changeDb = 0;
    double askedDb = 0; // the gain the options ask for before any limiter
    std::optional<int> targetLufs;
    double reachedLufs = 0;
    bool mono = false;       // a target measured as heard on two speakers
    bool shortSound = false; // too short to gate: its loudness over its length
    // The album's one change (album mode): a target's reachedLufs is the album's.
    bool album = false;
};

// For a file whose output format is the options' (the lossless MP3 edit only
// when the source is an MP3 and the output is one too).
// In album mode `album` is the level of the file's album; nothing while it is
// not known (not every track measured yet) or outside album mode.
PredictedChange PredictChange(const Options& options, const SourceMeasurement& measurement,
                              bool sourceIsMp3, const std::optional<AlbumLevel>& album = std::nullopt);

#include "engine/levels/FileAnalysis.h"

#include <cmath>

void TakeLoudness(FileAnalysis& analysis, const LevelReading& reading) {
    if (std::isfinite(reading.truePeakDb))
        analysis.truePeakDb = reading.truePeakDb;
    analysis.loudnessBlocks = BlocksOf(reading);
    if (!reading.loudness)
        return;
    const LoudnessReading& loudness = *reading.loudness;
    analysis.loudnessRangeLu = loudness.rangeLu;
    analysis.loudnessLufs = loudness.integratedLufs;
    // A notification or a click has no 400 ms block to gate, but it is not
    // silent: it is planned from its loudness over its length.
    if (!analysis.loudnessLufs && loudness.wholeLengthLufs &&
        *loudness.wholeLengthLufs > kSilenceBelowLufs) {
        analysis.loudnessLufs = loudness.wholeLengthLufs;
        analysis.shortSound = true;
        // Its momentary values count the silence around it: no prediction.
        analysis.loudnessBlocks.clear();
    }
    // Audio that passed no gate is silence: it reads as the absolute gate,
    // which a plan leaves as it is (unknown would mean not measured).
    if (!analysis.loudnessLufs)
        analysis.loudnessLufs = kSilenceBelowLufs;
}

std::optional<double> HeardLoudness(const LevelReading& reading) {
    FileAnalysis analysis;
    TakeLoudness(analysis, reading);
    return analysis.loudnessLufs;
}

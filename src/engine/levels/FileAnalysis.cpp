#include "engine/levels/FileAnalysis.h"

#include <cmath>

namespace {

// The loudness as heard, and whether it is a short sound's over its length.
double Heard(const LoudnessReading& loudness, bool* shortSound) {
    *shortSound = false;
    if (loudness.integratedLufs)
        return *loudness.integratedLufs;
    // A notification or a click has no 400 ms block to gate, but it is not
    // silent: it is planned from its loudness over its length.
    if (loudness.wholeLengthLufs && *loudness.wholeLengthLufs > kSilenceBelowLufs) {
        *shortSound = true;
        return *loudness.wholeLengthLufs;
    }
    // Audio that passed no gate is silence: it reads as the absolute gate,
    // which a plan leaves as it is (unknown would mean not measured).
    return kSilenceBelowLufs;
}

} // namespace

void TakeLoudness(FileAnalysis& analysis, const LevelReading& reading) {
    if (std::isfinite(reading.truePeakDb))
        analysis.truePeakDb = reading.truePeakDb;
    if (!reading.loudness) {
        analysis.loudnessBlocks = BlocksOf(reading);
        return;
    }
    analysis.loudnessRangeLu = reading.loudness->rangeLu;
    analysis.loudnessLufs = Heard(*reading.loudness, &analysis.shortSound);
    // A short sound's momentary values count the silence around it: no prediction.
    if (!analysis.shortSound)
        analysis.loudnessBlocks = BlocksOf(reading);
}

std::optional<double> HeardLoudness(const LevelReading& reading) {
    bool shortSound = false;
    return reading.loudness ? std::optional<double>(Heard(*reading.loudness, &shortSound))
                            : std::nullopt;
}

#pragma once

// What an analysis pass found out about one file before it is encoded: the
// limiter-free modes need to know the file's own level first.

#include "engine/levels/LevelMeter.h"
#include "engine/levels/Loudness.h"
#include "engine/levels/LoudnessBlocks.h"

#include <optional>

enum class AnalysisKind {
    None,     // the encode needs nothing measured
    Probe,    // only the source's stream facts (rate, channels, bitrate, depth)
    Peak,     // "Lower the boost": the file's sample peak
    Loudness, // "Same loudness": the integrated loudness, true peak and 100 ms blocks
};

// What the input's own header says about its audio stream; 0 = not known.
struct SourceFacts {
    int rateHz = 0;
    int channels = 0;
    int bitrateKbps = 0;   // the stream's, else the file's; 0 for PCM
    int bitsPerSample = 0; // 16 for s16 samples, 24 for "s32 (24 bit)", ...
    bool lossless = false; // PCM, FLAC, ALAC, WavPack...: its bitrate means nothing
};

struct FileAnalysis {
    // Sample peak in dBFS; nothing for a silent file or an unreadable log.
    std::optional<double> peakDb;
    // The integrated loudness (LUFS, a mono file as heard on two speakers;
    // silence reads -70, the absolute gate) and the true peak (dBTP).
    std::optional<double> loudnessLufs;
    std::optional<double> truePeakDb;
    // The file is too short for a gated 400 ms block but not silent:
    // loudnessLufs is its loudness over its whole length.
    bool shortSound = false;
    double loudnessRangeLu = 0;
    // The meter's 100 ms frames, for predicting the loudness after a limiter.
    std::vector<LoudnessBlock> loudnessBlocks;
    SourceFacts source;
};

// The loudness, the true peak and the 100 ms blocks of a Metering::Loudness
// reading; silence leaves them unknown.
void TakeLoudness(FileAnalysis& analysis, const LevelReading& reading);

// The loudness a listener hears: the integrated loudness, or over its whole
// length a sound too short to be gated; nothing for silence.
std::optional<double> HeardLoudness(const LevelReading& reading);

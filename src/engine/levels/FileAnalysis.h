#pragma once

// What an analysis pass found out about one file before it is encoded: the
// limiter-free modes need to know the file's own level first.

#include "engine/levels/Loudness.h"
#include "engine/levels/LoudnessBlocks.h"

#include <optional>

enum class AnalysisKind {
    None,     // the encode needs nothing measured
    Probe,    // only the source's stream facts (rate, channels, bitrate, depth)
    Peak,     // "Lower the boost": the file's sample peak
    Loudness, // "Same loudness": ebur128's integrated loudness and true peak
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
    // loudnorm's measurement; nothing when the pass printed none.
    std::optional<LoudnessMeasurement> loudness;
    // The input stream's rate, for keeping it after loudnorm; 0 unknown.
    int inputRateHz = 0;
    // ebur128's integrated loudness (LUFS) and true peak (dBTP).
    std::optional<double> loudnessLufs;
    std::optional<double> truePeakDb;
    // ebur128's 100 ms frames, for predicting the loudness after a limiter.
    std::vector<LoudnessBlock> loudnessBlocks;
    SourceFacts source;

    // What the check of a decoded output changed for the next encode: the
    // limiter's ceiling lowered (dB, <= 0), the loudness gain corrected, and
    // for a limited file, how far the decode landed from the prediction.
    double ceilingShiftDb = 0;
    double gainCorrectionDb = 0;
    double predictionOffsetLu = 0;
};

#pragma once

// What an analysis pass found out about one file before it is encoded: the
// limiter-free modes need to know the file's own level first.

#include "conversion/Loudness.h"

#include <optional>

enum class AnalysisKind {
    None,     // the encode needs nothing measured
    Peak,     // "Lower the boost": the file's sample peak
    Loudness, // "Same loudness": loudnorm's first pass
};

struct FileAnalysis {
    // Sample peak in dBFS; nothing for a silent file or an unreadable log.
    std::optional<double> peakDb;
    // loudnorm's measurement; nothing when the pass printed none.
    std::optional<LoudnessMeasurement> loudness;
    // The input stream's rate, for keeping it after loudnorm; 0 unknown.
    int inputRateHz = 0;
};

#pragma once

// The loudness of a file after a gain and a limiter, predicted from its first
// pass, so that a limited file is given the gain that reaches its target in
// one encode. The meter reads every 100 ms the momentary loudness of the last
// 400 ms and the true peak of those 100 ms; the limiter takes off each such
// frame roughly what its peak passes the ceiling by. The model and its
// measured accuracy: docs/loudness-prediction.md.

#include "engine/levels/LevelMeter.h"

#include <optional>
#include <vector>

struct LoudnessBlock {
    float momentaryLufs = 0; // the 400 ms ending here
    float truePeakDb = 0;    // the loudest channel's true peak in the last 100 ms
};

// The meter's 100 ms blocks: each one's momentary loudness with its true
// peak; none without a loudness reading.
std::vector<LoudnessBlock> BlocksOf(const LevelReading& reading);

// The short-term loudness (the last 3 s) once a second, from the 100 ms
// blocks: the curve a picture of the file's levels draws. -inf for silence.
std::vector<float> ShortTermPerSecond(const std::vector<float>& momentaryLufs);

// The gain that the prediction says brings the file to targetLufs, searched
// from 6 dB below plainGainDb (the gain without a limiter) to 12 dB above;
// plainGainDb itself when there are no blocks. The prediction is the
// integrated loudness (BS.1770 gating) after a gain and a limiter at
// ceilingDb.
double GainForLimitedLoudness(const std::vector<LoudnessBlock>& blocks, double targetLufs,
                              double plainGainDb, double ceilingDb);

// The integrated loudness the model predicts after gainDb and the limiter at
// ceilingDb; nothing without blocks or for silence.
std::optional<double> PredictedLoudness(const std::vector<LoudnessBlock>& blocks, double gainDb,
                                        double ceilingDb);

// How hard a gain leans on the limiter, by the same model: the most it takes
// off any 400 ms block that counts for the loudness, in dB. A frame whose
// peak stands far over its channel's loudness is a click the limiter is for;
// a mono file's loudness counts its one channel twice (dual mono), so
// `dualMonoDb` (3.01 for mono) brings it back to the channel's own.
double MostLimitingDb(const std::vector<LoudnessBlock>& blocks, double gainDb, double ceilingDb,
                      double dualMonoDb = 0);

// gainDb, or the largest gain under it at which the limiter takes at most
// mostLimitingDb off any block: past that a limiter no longer only catches
// peaks, it squeezes whole words and bars.
double GainWithinLimiting(const std::vector<LoudnessBlock>& blocks, double gainDb,
                          double ceilingDb, double mostLimitingDb, double dualMonoDb = 0);

#pragma once

// The loudness of a file after a gain and a limiter, predicted from its first
// pass, so that a limited file is given the gain that reaches its target in
// one encode. ebur128 logs every 100 ms the momentary loudness of the last
// 400 ms, the true-peak meter the peak of those 100 ms; the limiter takes off each such
// frame roughly what its peak passes the ceiling by. The model and its
// measured accuracy: docs/loudness-prediction.md.

#include <QStringView>

#include <optional>
#include <vector>

struct LoudnessBlock {
    float momentaryLufs = 0; // the 400 ms ending here
    float truePeakDb = 0;    // the loudest channel's true peak in the last 100 ms
};

// One of ebur128's per-frame lines ("... t: 1.2  TARGET:-23 LUFS  M: -20.1
// S: ... [FTPK: -3.1 -2.8 dBFS  TPK: ...]"); nothing for any other line.
// Without ebur128's own true peak the block's peak is -inf until
// TakeFramePeaks gives it the meter's.
std::optional<LoudnessBlock> ParseLoudnessBlockLine(QStringView line);

// The true-peak meter's 100 ms peaks, in the same order as ebur128's frames;
// a frame that only one of them has keeps what it has.
void TakeFramePeaks(std::vector<LoudnessBlock>& blocks, const std::vector<float>& framePeaksDb);

// The integrated loudness (BS.1770 gating) after gainDb and a limiter at
// ceilingDb; -70 when every block is below the absolute gate.
double PredictLimitedLoudness(const std::vector<LoudnessBlock>& blocks, double gainDb,
                              double ceilingDb);

// The gain that the prediction says brings the file to targetLufs, searched
// from 6 dB below plainGainDb (the gain without a limiter) to 12 dB above;
// plainGainDb itself when there are no blocks.
double GainForLimitedLoudness(const std::vector<LoudnessBlock>& blocks, double targetLufs,
                              double plainGainDb, double ceilingDb);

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

// One of ebur128's per-frame lines ("[Parsed_ebur128_0 @ 0x55...] t: 1.2
// TARGET:-23 LUFS  M: -20.1 S: ... [FTPK: -3.1 -2.8 dBFS  TPK: ...]"), the
// filter's context at the line's start; nothing for any other line.
// Without ebur128's own true peak the block's peak is -inf until
// TakeFramePeaks gives it the meter's.
std::optional<LoudnessBlock> ParseLoudnessBlockLine(QStringView line);

// The true-peak meter's 100 ms peaks, in the same order as ebur128's frames;
// a frame that only one of them has keeps what it has, and so does one the
// meter read as +inf (a sample that is no number).
void TakeFramePeaks(std::vector<LoudnessBlock>& blocks, const std::vector<float>& framePeaksDb);

// The gain that the prediction says brings the file to targetLufs, searched
// from 6 dB below plainGainDb (the gain without a limiter) to 12 dB above;
// plainGainDb itself when there are no blocks. The prediction is the
// integrated loudness (BS.1770 gating) after a gain and a limiter at
// ceilingDb.
double GainForLimitedLoudness(const std::vector<LoudnessBlock>& blocks, double targetLufs,
                              double plainGainDb, double ceilingDb);

// How hard a gain leans on the limiter, by the same model: the most it takes
// off any 400 ms block that counts for the loudness, in dB.
double MostLimitingDb(const std::vector<LoudnessBlock>& blocks, double gainDb, double ceilingDb);

// gainDb, or the largest gain under it at which the limiter takes at most
// mostLimitingDb off any block: past that a limiter no longer only catches
// peaks, it squeezes whole words and bars.
double GainWithinLimiting(const std::vector<LoudnessBlock>& blocks, double gainDb,
                          double ceilingDb, double mostLimitingDb);

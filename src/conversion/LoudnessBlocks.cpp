/*
 * Turns ebur128's per-frame log lines into pairs of momentary level and true peak, and models from
 * them what a limiter costs in loudness. The parsed blocks go to PredictLimitedLoudness, which
 * estimates the result of one gain; GainForLimitedLoudness calls it repeatedly to find the gain
 * that reaches a target. The functions share no state, but the blocks must stay in stream order,
 * because each frame's loss carries over into the next.
 */
#include "conversion/LoudnessBlocks.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Fitted on real speech and mastered music (docs/loudness-prediction.py):
// a frame loses this share of its peak's excess over the ceiling...
constexpr double kExcessShare = 0.8;
// ...and at least this share of the previous frame's loss (the release).
constexpr double kReleaseCarry = 0.5;
constexpr int kFramesPerBlock = 4;

constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = 10.0;
// How far from the plain gain the search looks: a limited file needs more,
// and after a result that came out too loud, less.
constexpr double kLeastGainBelowPlainDb = 6.0;
constexpr double kMostGainAbovePlainDb = 12.0;

// Averages powers, not decibels: -10 and -20 give about -12.6, not -15. Levels at or below the
// gate are left out, and -inf means that none passed it.
double PowerMean(const std::vector<double>& levels, double above) {
    double sum = 0;
    int count = 0;
    for (double level : levels) {
        if (level > above) {
            sum += std::pow(10.0, level / 10.0);
            ++count;
        }
    }
    return count == 0 ? -std::numeric_limits<double>::infinity()
                      : 10.0 * std::log10(sum / count);
}

float ReadLevel(QStringView text) {
    if (text.endsWith(QLatin1String("inf")))
        return text.startsWith(QLatin1Char('-')) ? -std::numeric_limits<float>::infinity()
                                                 : std::numeric_limits<float>::infinity();
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok ? value : std::numeric_limits<float>::quiet_NaN();
}

} // namespace

std::optional<LoudnessBlock> ParseLoudnessBlockLine(QStringView line) {
    static const QRegularExpression frame(QStringLiteral(
        "\\bt:\\s*\\S+\\s+TARGET:\\S+ LUFS\\s+M:\\s*(\\S+)\\s+S:.*?FTPK:((?:\\s+-?(?:inf|[\\d.]+))+)"
        "\\s+dBFS"));
    const QRegularExpressionMatch m = frame.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    LoudnessBlock block;
    block.momentaryLufs = ReadLevel(m.capturedView(1));
    // Starting from -inf lets the loudest channel win, while a frame silent in every channel stays
    // at -inf.
    block.truePeakDb = -std::numeric_limits<float>::infinity();
    for (QStringView peak : m.capturedView(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        block.truePeakDb = std::max(block.truePeakDb, ReadLevel(peak));
    if (std::isnan(block.momentaryLufs) || std::isnan(block.truePeakDb))
        return std::nullopt;
    return block;
}

double PredictLimitedLoudness(const std::vector<LoudnessBlock>& blocks, double gainDb,
                              double ceilingDb) {
    std::vector<double> losses;
    losses.reserve(blocks.size());
    double previous = 0;
    for (const LoudnessBlock& block : blocks) {
        // With a ceiling of -1 and a gain of 6, a peak of -2 is 5 dB over and loses 4 dB; quiet
        // frames after it still lose 2, then 1.
        const double excess = std::max(0.0, block.truePeakDb + gainDb - ceilingDb);
        previous = std::max(kExcessShare * excess, kReleaseCarry * previous);
        losses.push_back(previous);
    }
    std::vector<double> levels;
    levels.reserve(blocks.size());
    double windowLoss = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // A momentary level spans the last four frames, so it drops by their average loss. The
        // first three entries divide by the frames seen so far.
        windowLoss += losses[i];
        if (i >= kFramesPerBlock)
            windowLoss -= losses[i - kFramesPerBlock];
        const size_t frames = std::min<size_t>(i + 1, kFramesPerBlock);
        levels.push_back(blocks[i].momentaryLufs + gainDb - windowLoss / double(frames));
    }
    const double ungated = PowerMean(levels, kAbsoluteGateLufs);
    // Nothing passed the absolute gate; a finite floor is returned instead of -inf.
    if (std::isinf(ungated))
        return kAbsoluteGateLufs;
    // The second gate lies 10 LU under the first mean but never below -70: a first mean of -20
    // leaves out levels at or below -30.
    return PowerMean(levels, std::max(kAbsoluteGateLufs, ungated - kRelativeGateLu));
}

double GainForLimitedLoudness(const std::vector<LoudnessBlock>& blocks, double targetLufs,
                              double plainGainDb, double ceilingDb) {
    // The loss only grows with the gain, so the loudness rises with it.
    if (blocks.empty())
        return plainGainDb;
    double low = plainGainDb - kLeastGainBelowPlainDb;
    double high = plainGainDb + kMostGainAbovePlainDb;
    // The 18 dB range falls below 0.005 dB after 12 halvings. A target out of reach is no error:
    // the result settles at that end of the range.
    for (int i = 0; i < 30 && high - low > 0.005; ++i) {
        const double middle = (low + high) / 2;
        if (PredictLimitedLoudness(blocks, middle, ceilingDb) < targetLufs)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

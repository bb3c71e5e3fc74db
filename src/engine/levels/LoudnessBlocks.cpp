#include "engine/levels/LoudnessBlocks.h"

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
// A frame whose peak stands this far over its momentary loudness holds a
// click or a lone transient: speech frames stand 12 to 20 dB over, music
// frames less.
constexpr double kClickCrestDb = 24.0;

} // namespace

std::vector<LoudnessBlock> BlocksOf(const LevelReading& reading) {
    std::vector<LoudnessBlock> blocks;
    if (!reading.loudness)
        return blocks;
    const std::vector<float>& momentary = reading.loudness->momentaryLufs;
    const std::size_t count = std::min(momentary.size(), reading.framePeaksDb.size());
    blocks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // +inf: a sample in the frame is no number (a damaged float file).
        // FFmpeg's chain passes it by as a click, the limiter takes nothing
        // off around it, and an infinite excess would make every prediction
        // after it NaN: such a frame counts no peak.
        const float peak = std::isfinite(reading.framePeaksDb[i])
                               ? reading.framePeaksDb[i]
                               : -std::numeric_limits<float>::infinity();
        blocks.push_back(LoudnessBlock{momentary[i], peak});
    }
    return blocks;
}

namespace {

// Each block's power without gain or limiter, 10^(M/10): worked out once, so
// that a search over the gain raises 10 to a power only for the blocks the
// limiter touches (an hour is 36,000 blocks, and the search asks a dozen times).
std::vector<double> BlockPowers(const std::vector<LoudnessBlock>& blocks) {
    std::vector<double> powers;
    powers.reserve(blocks.size());
    for (const LoudnessBlock& block : blocks)
        powers.push_back(std::pow(10.0, block.momentaryLufs / 10.0));
    return powers;
}

// The integrated loudness after gainDb and the limiter at ceilingDb; with
// mostLoss, also the most the limiter takes off any 400 ms block that is
// above the absolute gate after the gain.
double Predict(const std::vector<LoudnessBlock>& blocks, const std::vector<double>& powers,
               double gainDb, double ceilingDb, double* mostLoss = nullptr,
               double dualMonoDb = 0) {
    const double gainPower = std::pow(10.0, gainDb / 10.0);
    std::vector<double> levels(blocks.size());
    std::vector<double> blockPowers(blocks.size());
    double previous = 0;
    double windowLoss = 0;
    std::vector<double> losses(blocks.size());
    // The same sum over the frames whose peak belongs to their sound, for
    // mostLoss: a click far over its frame's loudness is what a limiter is
    // for, and the model's share of its excess overstates what the frame's
    // sound loses.
    double squeezePrevious = 0;
    double squeezeWindow = 0;
    std::vector<double> squeezes(blocks.size());
    const size_t window = kFramesPerBlock;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const double excess = std::max(0.0, blocks[i].truePeakDb + gainDb - ceilingDb);
        previous = std::max(kExcessShare * excess, kReleaseCarry * previous);
        losses[i] = previous;
        windowLoss += previous;
        if (i >= window)
            windowLoss -= losses[i - window];
        const double frames = double(std::min<size_t>(i + 1, window));
        const double loss = windowLoss > 0 ? windowLoss / frames : 0;
        levels[i] = blocks[i].momentaryLufs + gainDb - loss;
        if (mostLoss) {
            const bool click =
                blocks[i].truePeakDb - (blocks[i].momentaryLufs - dualMonoDb) > kClickCrestDb;
            squeezePrevious =
                std::max(click ? 0.0 : kExcessShare * excess, kReleaseCarry * squeezePrevious);
            squeezes[i] = squeezePrevious;
            squeezeWindow += squeezePrevious;
            if (i >= window)
                squeezeWindow -= squeezes[i - window];
            if (levels[i] > kAbsoluteGateLufs)
                *mostLoss = std::max(*mostLoss, squeezeWindow > 0 ? squeezeWindow / frames : 0);
        }
        blockPowers[i] = powers[i] * gainPower * (loss > 0 ? std::pow(10.0, -loss / 10.0) : 1.0);
    }
    // BS.1770's gating: blocks under -70 LUFS, then those 10 LU under the
    // mean of the rest, do not count.
    const auto mean = [&](double above) {
        double sum = 0;
        size_t count = 0;
        for (size_t i = 0; i < levels.size(); ++i) {
            if (levels[i] > above) {
                sum += blockPowers[i];
                ++count;
            }
        }
        return count == 0 ? -std::numeric_limits<double>::infinity()
                          : 10.0 * std::log10(sum / double(count));
    };
    const double ungated = mean(kAbsoluteGateLufs);
    if (std::isinf(ungated))
        return kAbsoluteGateLufs;
    return mean(std::max(kAbsoluteGateLufs, ungated - kRelativeGateLu));
}

} // namespace

double GainForLimitedLoudness(const std::vector<LoudnessBlock>& blocks, double targetLufs,
                              double plainGainDb, double ceilingDb) {
    // The loss only grows with the gain, so the loudness rises with it.
    if (blocks.empty())
        return plainGainDb;
    const std::vector<double> powers = BlockPowers(blocks);
    double low = plainGainDb - kLeastGainBelowPlainDb;
    double high = plainGainDb + kMostGainAbovePlainDb;
    for (int i = 0; i < 30 && high - low > 0.005; ++i) {
        const double middle = (low + high) / 2;
        if (Predict(blocks, powers, middle, ceilingDb) < targetLufs)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

std::vector<float> ShortTermPerSecond(const std::vector<float>& momentaryLufs) {
    // Each momentary value is the mean power of its 400 ms; the 3 s before a
    // second's end are the mean of the values 400 ms apart within them.
    constexpr std::size_t kPerSecond = 10;
    constexpr std::size_t kShortTerm = 30;
    std::vector<float> trace;
    for (std::size_t end = kPerSecond; end <= momentaryLufs.size(); end += kPerSecond) {
        double power = 0;
        int count = 0;
        for (std::size_t i = end; i-- > (end > kShortTerm ? end - kShortTerm : 0);) {
            if ((end - 1 - i) % kFramesPerBlock != 0)
                continue;
            if (std::isfinite(momentaryLufs[i]))
                power += std::pow(10.0, momentaryLufs[i] / 10.0);
            ++count;
        }
        trace.push_back(power > 0 ? float(10.0 * std::log10(power / count))
                                  : -std::numeric_limits<float>::infinity());
    }
    return trace;
}

std::optional<double> PredictedLoudness(const std::vector<LoudnessBlock>& blocks, double gainDb,
                                        double ceilingDb) {
    if (blocks.empty())
        return std::nullopt;
    const double lufs = Predict(blocks, BlockPowers(blocks), gainDb, ceilingDb);
    return lufs > kAbsoluteGateLufs ? std::optional<double>(lufs) : std::nullopt;
}

double MostLimitingDb(const std::vector<LoudnessBlock>& blocks, double gainDb, double ceilingDb,
                      double dualMonoDb) {
    double most = 0;
    if (!blocks.empty())
        Predict(blocks, BlockPowers(blocks), gainDb, ceilingDb, &most, dualMonoDb);
    return most;
}

double GainWithinLimiting(const std::vector<LoudnessBlock>& blocks, double gainDb,
                          double ceilingDb, double mostLimitingDb, double dualMonoDb) {
    if (MostLimitingDb(blocks, gainDb, ceilingDb, dualMonoDb) <= mostLimitingDb)
        return gainDb;
    // The limiter's work only grows with the gain. Below the ceiling's own
    // gain (the loudest peak on the ceiling) it has nothing to do.
    const std::vector<double> powers = BlockPowers(blocks);
    double low = gainDb - kMostGainAbovePlainDb - kLeastGainBelowPlainDb;
    double high = gainDb;
    for (int i = 0; i < 30 && high - low > 0.005; ++i) {
        const double middle = (low + high) / 2;
        double most = 0;
        Predict(blocks, powers, middle, ceilingDb, &most, dualMonoDb);
        if (most <= mostLimitingDb)
            low = middle;
        else
            high = middle;
    }
    return low;
}

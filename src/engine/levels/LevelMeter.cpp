#include "engine/levels/LevelMeter.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Taps per phase: 12, as the 48-tap filter at four times the rate that
// loudness meters use. Longer filters changed no reading by more than the
// margin on real recordings (docs/true-peak-meter.md) and cost in proportion.
constexpr int kTaps = 12;
constexpr int kHistory = kTaps - 1;
// Samples per channel worked on at once: small enough to stay in the cache.
constexpr int kBlock = 2048;
// The Kaiser window's shape: flat to 0.8 of the Nyquist rate within 0.1 dB.
constexpr double kKaiserBeta = 4.5;
// At least four times the rate, and at least this rate after oversampling:
// a peak between the samples of a low-rate file is further from both.
constexpr int kLeastOversampledRateHz = 176400;

constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;

int PhasesFor(int rateHz) {
    int phases = 4;
    while (qint64(rateHz) * phases < kLeastOversampledRateHz)
        ++phases;
    return phases;
}

double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

// Row p - 1 holds the taps that give the value p/phases of a sample after
// sample n from samples n - 5 .. n + 6: a Kaiser-windowed sinc, each row
// scaled to a gain of 1 at 0 Hz. Phase 0 is the sample itself.
std::vector<float> Coefficients(int phases) {
    std::vector<float> rows;
    rows.reserve(std::size_t(phases - 1) * kTaps);
    const double half = kTaps / 2.0;
    for (int p = 1; p < phases; ++p) {
        std::vector<double> row(kTaps);
        double sum = 0;
        for (int j = 0; j < kTaps; ++j) {
            const double tau = double(p) / phases - (j - kTaps / 2 + 1);
            const double sinc = std::sin(M_PI * tau) / (M_PI * tau);
            const double r = tau / half;
            const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) /
                                  BesselI0(kKaiserBeta);
            row[j] = sinc * window;
            sum += row[j];
        }
        for (double tap : row)
            rows.push_back(float(tap / sum));
    }
    return rows;
}

constexpr std::int32_t kInfinityBits = 0x7f800000;

// The largest magnitude of values[0..count). Compared as integers, with the
// sign bit cleared: the order of non-negative floats is that of their bits,
// and an integer maximum becomes vector code where a float one may not.
//
// A sample that is no number (NaN, or an infinity: a damaged float file)
// reads as +inf, over full scale, and so do the values the filter makes from
// it. FFmpeg's own chain passes such a sample by as a click, so the file is
// not refused; but the meter must not read it as quiet either: a NaN's bits
// lie above every number's, and a float maximum afterwards would drop it and
// with it the peak of its whole block. +inf is a peak no plan can lower to a
// ceiling, so the file gets the limiter, as one whose peak is unknown.
float LargestMagnitude(const float* values, int count) {
    std::int32_t largest = 0;
    for (int n = 0; n < count; ++n) {
        std::int32_t bits;
        std::memcpy(&bits, values + n, sizeof bits);
        bits &= 0x7fffffff;
        largest = bits > largest ? bits : largest;
    }
    if (largest > kInfinityBits)
        largest = kInfinityBits;
    float magnitude;
    std::memcpy(&magnitude, &largest, sizeof magnitude);
    return magnitude;
}

// The squares of values[0..count) with every value that is no number taken
// as a sample at full scale: one sample hardly moves a mean, where an
// infinite or NaN square would hide all the others. Only for a block whose
// plain sum came out so.
double SquaresOfNumbers(const float* values, qsizetype count) {
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += std::isfinite(values[i]) ? double(values[i]) * values[i] : 1.0;
    return sum;
}

} // namespace

LevelMeter::LevelMeter(Metering metering)
    : m_betweenSamples(metering == Metering::TruePeak || metering == Metering::Loudness),
      m_measuresLoudness(metering == Metering::Loudness) {}

LevelMeter::~LevelMeter() = default;

void LevelMeter::feed(QByteArrayView bytes) {
    if (m_state == State::Refused || bytes.isEmpty())
        return;
    if (m_state == State::Header) {
        m_header.append(bytes.data(), bytes.size());
        if (!readHeader())
            return;
        // What came after the header is the first samples.
        const QByteArray rest = m_header;
        m_header.clear();
        takeSamples(rest.constData(), rest.size());
        return;
    }
    takeSamples(bytes.data(), bytes.size());
}

// RIFF, WAVE, then chunks up to "data". FFmpeg writes to a pipe the
// extensible form with the float sub-format, a data size of 0xFFFFFFFF,
// and a LIST chunk first; the plain float form is taken as well.
bool LevelMeter::readHeader() {
    const auto u16 = [this](qsizetype at) {
        return qFromLittleEndian<quint16>(m_header.constData() + at);
    };
    const auto u32 = [this](qsizetype at) {
        return qFromLittleEndian<quint32>(m_header.constData() + at);
    };
    if (m_header.size() < 12)
        return false;
    if (!m_header.startsWith("RIFF") || m_header.mid(8, 4) != "WAVE") {
        m_state = State::Refused;
        return false;
    }
    qsizetype at = 12;
    bool haveFormat = false;
    while (m_header.size() >= at + 8) {
        const QByteArray id = m_header.mid(at, 4);
        const quint32 size = u32(at + 4);
        const qsizetype body = at + 8;
        if (id == "data") {
            if (!haveFormat) {
                m_state = State::Refused;
                return false;
            }
            m_dataBytesLeft = size == 0xFFFFFFFFu || size == 0 ? -1 : qint64(size);
            m_header.remove(0, body);
            m_state = State::Samples;
            return true;
        }
        if (size > 1024 * 1024) { // no header chunk before the samples is this big
            m_state = State::Refused;
            return false;
        }
        const qsizetype next = body + size + (size & 1);
        if (m_header.size() < next)
            return false;
        if (id == "fmt ") {
            if (size < 16) {
                m_state = State::Refused;
                return false;
            }
            quint16 format = u16(body);
            if (format == kFormatExtensible && size >= 40)
                format = u16(body + 24);
            m_channels = u16(body + 2);
            m_rateHz = int(u32(body + 4));
            const int bits = u16(body + 14);
            if (format != kFormatFloat || bits != 32 || m_channels < 1 || m_channels > 64 ||
                m_rateHz < 1000 || m_rateHz > 1000000) {
                m_state = State::Refused;
                return false;
            }
            haveFormat = true;
        }
        at = next;
    }
    return false;
}

void LevelMeter::takeSamples(const char* data, qsizetype bytes) {
    if (m_dataBytesLeft >= 0) {
        bytes = std::min<qint64>(bytes, m_dataBytesLeft);
        m_dataBytesLeft -= bytes;
    }
    if (bytes <= 0)
        return;
    if (m_phases == 0) {
        m_phases = PhasesFor(m_rateHz);
        m_coefficients = Coefficients(m_phases);
        m_frameLength = std::max(1, m_rateHz / 10);
        m_windows.assign(m_channels, std::vector<float>(kHistory + kBlock, 0.0f));
        m_sums.assign(kBlock, 0.0f);
        if (m_measuresLoudness)
            m_loudness = std::make_unique<LoudnessMeter>(m_channels, m_rateHz);
    }
    const qsizetype frameBytes = qsizetype(m_channels) * sizeof(float);
    if (!m_partialSample.isEmpty()) {
        const qsizetype wanted = frameBytes - m_partialSample.size();
        m_partialSample.append(data, std::min(wanted, bytes));
        data += std::min(wanted, bytes);
        bytes -= std::min(wanted, bytes);
        if (m_partialSample.size() < frameBytes)
            return;
        std::vector<float> one(m_channels);
        std::memcpy(one.data(), m_partialSample.constData(), frameBytes);
        m_partialSample.clear();
        processFrames(one.data(), 1);
    }
    const qsizetype whole = bytes / frameBytes;
    if (whole > 0) {
        // The pipe's pieces keep no alignment: copy into floats.
        m_samplesIn.resize(std::size_t(whole) * m_channels);
        std::memcpy(m_samplesIn.data(), data, std::size_t(whole) * frameBytes);
        processFrames(m_samplesIn.data(), whole);
    }
    m_partialSample.append(data + whole * frameBytes, bytes - whole * frameBytes);
}

void LevelMeter::processFrames(const float* interleaved, qsizetype frames) {
    while (frames > 0) {
        const int count = int(std::min<qint64>({frames, kBlock, m_frameLength - m_inFrame}));
        // Four running sums, so that the additions need not wait for each other.
        double squares[4] = {0, 0, 0, 0};
        const qsizetype values = qsizetype(count) * m_channels;
        qsizetype i = 0;
        for (; i + 4 <= values; i += 4)
            for (int k = 0; k < 4; ++k)
                squares[k] += double(interleaved[i + k]) * interleaved[i + k];
        for (; i < values; ++i)
            squares[0] += double(interleaved[i]) * interleaved[i];
        const double sum = (squares[0] + squares[1]) + (squares[2] + squares[3]);
        m_sumOfSquares += std::isfinite(sum) ? sum : SquaresOfNumbers(interleaved, values);
        m_framePeak = std::max(m_framePeak, blockPeak(interleaved, count));
        if (m_loudness)
            m_loudness->add(interleaved, count);
        m_inFrame += count;
        m_samples += count;
        interleaved += std::size_t(count) * m_channels;
        frames -= count;
        if (m_inFrame == m_frameLength)
            closeFrame();
    }
}

// The samples' own magnitudes and the values between them, delayed by half
// the filter: those around the newest samples follow with the next block.
float LevelMeter::blockPeak(const float* interleaved, int count) {
    float peak = 0;
    float* sums = m_sums.data();
    for (int c = 0; c < m_channels; ++c) {
        float* window = m_windows[c].data();
        float* fresh = window + kHistory;
        for (int n = 0; n < count; ++n)
            fresh[n] = interleaved[std::size_t(n) * m_channels + c];
        // The samples' own peak apart: `peak` already holds the values
        // between the previous channel's samples.
        const float samples = LargestMagnitude(fresh, count);
        m_samplePeak = std::max(m_samplePeak, samples);
        peak = std::max(peak, samples);
        for (int p = 1; m_betweenSamples && p < m_phases; ++p) {
            const float* taps = m_coefficients.data() + std::size_t(p - 1) * kTaps;
            // Each value in a register of its own: the tap loop is unrolled
            // and the sample loop becomes vector code.
            for (int n = 0; n < count; ++n) {
                float sum = 0;
                for (int j = 0; j < kTaps; ++j)
                    sum += taps[j] * window[n + j];
                sums[n] = sum;
            }
            peak = std::max(peak, LargestMagnitude(sums, count));
        }
        std::memmove(window, window + count, kHistory * sizeof(float));
    }
    return peak;
}

void LevelMeter::closeFrame() {
    m_peak = std::max(m_peak, m_framePeak);
    m_framePeaks.push_back(m_framePeak);
    if (m_loudness)
        m_loudness->closeBlock();
    m_framePeak = 0;
    m_inFrame = 0;
}

std::optional<LevelReading> LevelMeter::finish() {
    if (m_state != State::Samples || m_samples == 0)
        return std::nullopt;
    // Silence after the end lets the filter reach the last samples' gaps;
    // those belong to the last frame, whole or not.
    const std::vector<float> silence(std::size_t(kTaps) * m_channels, 0.0f);
    const float tail = blockPeak(silence.data(), kTaps);
    if (m_inFrame > 0) {
        m_framePeak = std::max(m_framePeak, tail);
        closeFrame();
    } else {
        m_framePeaks.back() = std::max(m_framePeaks.back(), tail);
        m_peak = std::max(m_peak, tail);
    }

    const float margin = m_betweenSamples ? float(kMarginDb) : 0.0f;
    const auto toDb = [margin](float peak) {
        return peak > 0 ? float(20.0 * std::log10(double(peak))) + margin
                        : -std::numeric_limits<float>::infinity();
    };
    LevelReading reading;
    reading.samplePeakDb = m_samplePeak > 0 ? 20.0 * std::log10(double(m_samplePeak))
                                            : -std::numeric_limits<double>::infinity();
    const double meanSquare = m_sumOfSquares / (double(m_samples) * m_channels);
    reading.meanLevelDb = meanSquare > 0 ? 10.0 * std::log10(meanSquare)
                                         : -std::numeric_limits<double>::infinity();
    reading.truePeakDb = toDb(m_peak);
    reading.framePeaksDb.reserve(m_framePeaks.size());
    for (float peak : m_framePeaks)
        reading.framePeaksDb.push_back(toDb(peak));
    reading.sampleRateHz = m_rateHz;
    reading.channels = m_channels;
    reading.frames = m_samples;
    if (m_loudness)
        reading.loudness = m_loudness->finish();
    return reading;
}

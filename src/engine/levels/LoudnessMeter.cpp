#include "engine/levels/LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The longest stream measured over its whole length when it is too short for
// a gated block: the momentary window, which libebur128 keeps anyway.
constexpr unsigned long kWindowMs = 400;

std::optional<double> Finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

struct LoudnessMeter::State {
    ebur128_state* meter = nullptr;
    ~State() {
        if (meter)
            ebur128_destroy(&meter);
    }
};

LoudnessMeter::LoudnessMeter(int channels, int rateHz)
    : m_state(std::make_unique<State>()), m_channels(channels), m_rateHz(rateHz) {
    m_state->meter = ebur128_init(unsigned(channels), static_cast<unsigned long>(rateHz),
                                  EBUR128_MODE_I | EBUR128_MODE_LRA);
    if (m_state->meter && channels == 1)
        ebur128_set_channel(m_state->meter, 0, EBUR128_DUAL_MONO);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const float* interleaved, qsizetype frames) {
    if (!m_state->meter || frames <= 0)
        return;
    const qsizetype values = frames * m_channels;
    const float* feed = interleaved;
    // A NaN would stay in the weighting filter's state and make every reading
    // after it NaN: a damaged sample is heard as a click at full scale.
    if (!std::all_of(interleaved, interleaved + values, [](float v) { return std::isfinite(v); })) {
        m_clean.assign(interleaved, interleaved + values);
        for (float& v : m_clean)
            if (!std::isfinite(v))
                v = std::signbit(v) ? -1.0f : 1.0f;
        feed = m_clean.data();
    }
    ebur128_add_frames_float(m_state->meter, feed, size_t(frames));
    m_frames += frames;
}

void LoudnessMeter::closeBlock() {
    double momentary = -std::numeric_limits<double>::infinity();
    // Before 400 ms have passed there is no momentary loudness to speak of
    // (libebur128 would average what it has): a click in the first 100 ms
    // would read as the sound around it.
    if (m_state->meter && m_frames * 1000 >= qint64(kWindowMs) * m_rateHz)
        ebur128_loudness_momentary(m_state->meter, &momentary);
    m_momentary.push_back(std::isfinite(momentary) ? float(momentary)
                                                   : -std::numeric_limits<float>::infinity());
}

LoudnessReading LoudnessMeter::finish() {
    LoudnessReading reading;
    reading.momentaryLufs = std::move(m_momentary);
    if (!m_state->meter || m_frames == 0)
        return reading;
    double value = 0;
    if (ebur128_loudness_global(m_state->meter, &value) == EBUR128_SUCCESS)
        reading.integratedLufs = Finite(value);
    if (ebur128_loudness_range(m_state->meter, &value) == EBUR128_SUCCESS && std::isfinite(value))
        reading.rangeLu = value;
    const unsigned long lengthMs =
        static_cast<unsigned long>(std::ceil(double(m_frames) * 1000.0 / m_rateHz));
    if (lengthMs <= kWindowMs &&
        ebur128_loudness_window(m_state->meter, std::max(1ul, lengthMs), &value) ==
            EBUR128_SUCCESS)
        reading.wholeLengthLufs = Finite(value);
    else if (reading.integratedLufs)
        reading.wholeLengthLufs = reading.integratedLufs;
    return reading;
}

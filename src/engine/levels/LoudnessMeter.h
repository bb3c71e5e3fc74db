#pragma once

// The loudness of a decoded stream as BS.1770 defines it, measured with
// libebur128 on the same float samples the level meter reads: integrated
// loudness, loudness range and, every 100 ms, the momentary loudness of the
// last 400 ms (the blocks a limited file's gain is predicted from). A mono
// stream is measured as it is heard on two speakers (dual mono): the same
// signal from both sides is 3 dB louder than from one, and a mono file taken
// to a target must sound as loud as a stereo one taken there.

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

struct LoudnessReading {
    // Integrated loudness (LUFS); nothing when no 400 ms block passed the
    // gates: silence, or a stream shorter than a block.
    std::optional<double> integratedLufs;
    // The loudness over the stream's whole length, ungated: the level of a
    // sound too short for a block (a notification, a click); nothing for
    // true silence.
    std::optional<double> wholeLengthLufs;
    double rangeLu = 0; // EBU loudness range
    std::vector<float> momentaryLufs; // one per 100 ms, -inf for silence
};

class LoudnessMeter {
public:
    LoudnessMeter(int channels, int rateHz);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Interleaved frames; values that are no number count as full scale.
    void add(const float* interleaved, qsizetype frames);
    // At every 100 ms of stream: keeps the momentary loudness of the last 400 ms.
    void closeBlock();
    LoudnessReading finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_channels;
    int m_rateHz;
    qint64 m_frames = 0;
    std::vector<float> m_clean; // a piece's samples with NaN and infinities replaced
    std::vector<float> m_momentary;
};

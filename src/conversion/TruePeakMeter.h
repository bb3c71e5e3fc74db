#pragma once

// The true peak of a decoded stream, read by the program itself: the encoder
// decodes and writes 32-bit float WAV to its standard output, and the meter
// oversamples it and keeps the largest magnitude, for the whole stream and
// for every 100 ms. ebur128 does the same through a general resampler to
// 192 kHz in double precision, which costs half of a loudness pass; a short
// polyphase filter at four times the rate (more for low rates) costs a tenth
// of that. How it compares with ebur128: docs/true-peak-meter.md.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

struct TruePeakReading {
    double peakDb = 0;               // the loudest channel's, over the whole stream
    std::vector<float> framePeaksDb; // the same for each 100 ms, in order
    int sampleRateHz = 0;
    int channels = 0;
};

class TruePeakMeter {
public:
    TruePeakMeter();

    // The stream's bytes as they come, in pieces of any size.
    void feed(QByteArrayView bytes);
    // After the last byte: nothing when the stream was no float WAV or held no
    // sample. Silence reads -inf dB.
    std::optional<TruePeakReading> finish();

    // How much the interpolation filter may read a peak low at most, added to
    // every reading, so that the meter never says a file is under a ceiling
    // that ebur128 would find it over.
    static constexpr double kMarginDb = 0.1;

private:
    bool readHeader();
    void takeSamples(const char* data, qsizetype bytes);
    void processFrames(const float* interleaved, qsizetype frames);
    float blockPeak(const float* interleaved, int count);
    void closeFrame();

    enum class State { Header, Samples, Refused };
    State m_state = State::Header;
    QByteArray m_header;
    QByteArray m_partialSample;
    qint64 m_dataBytesLeft = -1; // -1: up to the end of the stream

    int m_channels = 0;
    int m_rateHz = 0;
    int m_phases = 0;     // the oversampling factor
    int m_frameLength = 0; // samples in 100 ms
    int m_inFrame = 0;
    qint64 m_samples = 0;
    std::vector<float> m_coefficients; // (m_phases - 1) rows of kTaps
    std::vector<std::vector<float>> m_windows; // per channel: history, then new samples
    std::vector<float> m_sums;
    float m_framePeak = 0;
    float m_peak = 0;
    std::vector<float> m_framePeaks;
};

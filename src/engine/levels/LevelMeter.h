#pragma once

// The levels of a decoded stream, read by the program itself: the encoder
// decodes and writes 32-bit float WAV to its standard output, and the meter
// keeps the sample peak (past full scale too), the mean level and, when
// asked, the true peak for the whole stream and for every 100 ms. ebur128
// finds the true peak through a general resampler to 192 kHz in double
// precision, which costs half of a loudness pass; a short polyphase filter at
// four times the rate (more for low rates) costs a tenth of that. How it
// compares with ebur128: docs/true-peak-meter.md. The sample peak and mean
// level cost less than astats and volumedetect in the encoder.

#include "engine/levels/LoudnessMeter.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>
#include <vector>

// What to read from the decoded audio on the encoder's standard output.
// Loudness: the true peak and, with libebur128, the loudness (LoudnessMeter).
enum class Metering { None, SamplePeak, TruePeak, Loudness };

struct LevelReading {
    double samplePeakDb = 0; // the largest sample of any channel, as it is
    // The mean of every sample's square over all channels, in dB, as
    // volumedetect's mean_volume (without its 16-bit rounding).
    double meanLevelDb = 0;
    // With Metering::TruePeak: the loudest channel's true peak, margin
    // included, over the whole stream and for each 100 ms in order.
    double truePeakDb = 0;
    std::vector<float> framePeaksDb;
    int sampleRateHz = 0;
    int channels = 0;
    qint64 frames = 0; // samples per channel: the decoded length
    // With Metering::Loudness; its 100 ms values line up with framePeaksDb.
    std::optional<LoudnessReading> loudness;
};

class LevelMeter {
public:
    explicit LevelMeter(Metering metering = Metering::TruePeak);
    ~LevelMeter();

    // The stream's bytes as they come, in pieces of any size.
    void feed(QByteArrayView bytes);
    // After the last byte: nothing when the stream was no float WAV or held no
    // sample. Silence reads -inf dB; a sample that is no number (NaN, +-inf)
    // makes the peaks that hold it read +inf dB, over full scale, and counts
    // in the mean level as a sample at full scale. The pieces the bytes come
    // in change no peak.
    std::optional<LevelReading> finish();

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
    bool m_betweenSamples = true;
    bool m_measuresLoudness = false;
    std::unique_ptr<LoudnessMeter> m_loudness;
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
    std::vector<float> m_samplesIn; // the newest piece's whole samples
    float m_framePeak = 0;
    float m_peak = 0;
    float m_samplePeak = 0;
    double m_sumOfSquares = 0;
    std::vector<float> m_framePeaks;
};

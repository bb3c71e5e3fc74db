// Held bass notes through "Limit the peaks": a limiter whose gain moves
// within each cycle of a low tone adds harmonics to it. FFmpeg's sine source
// makes the tones, the batch run boosts them by 400 %, FFmpeg decodes the
// outputs and the test reads their harmonics.

#include "BatchFixture.h"
#include "Referee.h"

#include <QFile>

#include <cstring>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 48000;

// The first channel of a decoded file, as doubles at kRate.
std::vector<double> Decoded(const QString& path, const QString& raw) {
    Make({"-i", path, "-ac", "1", "-ar", QString::number(kRate), "-f", "f64le", raw});
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<double> samples(size_t(bytes.size()) / sizeof(double));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(double));
    return samples;
}

// The amplitude of one frequency: a Hann-windowed correlation.
double Amplitude(const std::vector<double>& x, double hz) {
    const double w = 2 * M_PI * hz / kRate;
    const double n = double(x.size());
    double s = 0, c = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / (n - 1));
        s += x[i] * hann * std::sin(w * double(i));
        c += x[i] * hann * std::cos(w * double(i));
    }
    return std::hypot(s, c);
}

// Harmonics 2 to 10 against the fundamental, in percent, over 2 s from 1 s
// on (the limiter has settled by then), a whole number of periods long.
double ThdPercent(const std::vector<double>& decoded, double hz) {
    const size_t start = kRate;
    const size_t length = size_t(std::lround(std::floor(2 * hz) * kRate / hz));
    if (decoded.size() < start + length)
        return NAN;
    const std::vector<double> x(decoded.begin() + long(start), decoded.begin() + long(start + length));
    double harmonics = 0;
    for (int k = 2; k <= 10; ++k) {
        const double a = Amplitude(x, k * hz);
        harmonics += a * a;
    }
    return 100 * std::sqrt(harmonics) / Amplitude(x, hz);
}

using SubBass = BatchTest<>;

// A -6 dBFS tone at 400 % is driven 10-13 dB into the limiter: the gain must
// hold through each cycle. WAV shows the limiter alone (4x oversampled),
// MP3 the plain chain with its decode check.
TEST_F(SubBass, HeldLowTonesStayCleanThroughTheLimiter) {
    for (const char* format : {"wav", "mp3"}) {
        for (int hz : {30, 40}) {
            SCOPED_TRACE(QString("%1 Hz in %2").arg(hz).arg(format).toStdString());
            const QString name = QString("sine-%1.wav").arg(hz);
            // The sine source's amplitude is 1/8: four times that is -6 dBFS.
            Make({"-f", "lavfi", "-i", QString("sine=f=%1:r=44100:d=4,volume=4").arg(hz), "-ac", "2",
                  "-c:a", "pcm_s16le", in + "/" + name});
            rows = VectorRows();
            rows.add(in + "/" + name);
            ChooseLevels(options, out + "/" + format, format, VolumeIndex(400), ClipMode::LimitPeaks,
                         false);
            QDir().mkpath(out + "/" + format);
            run();
            ASSERT_TRUE(rows.rows[0].status.isCompleted()) << rows.rows[0].status.text().toStdString();
            const QStringList outputs = QDir(out + "/" + format).entryList(QDir::Files);
            ASSERT_EQ(outputs.size(), 1);
            const QString output = out + "/" + format + "/" + outputs.first();
            const double thd = ThdPercent(Decoded(output, out + "/decoded.raw"), hz);
            EXPECT_LE(thd, 0.1);
            // The tone was limited, not passed through: it came out louder.
            EXPECT_GT(Measure(output).meanDb, -9.0 + 3.0);
            QFile::remove(output);
        }
    }
}

} // namespace

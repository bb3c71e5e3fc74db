// The program's own true-peak meter, fed the float WAV the encoder writes to
// a pipe, judged against FFmpeg's ebur128 on the same audio: a peak between
// the samples, low sample rates, several channels, levels past full scale
// and a real speech recording.

#include "QStringPrinter.h"
#include "ReferenceLevels.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/levels/LevelMeter.h"
#include "engine/levels/Loudness.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// What the encoder writes to standard output for `source` (a lavfi graph or
// a file) as the program's passes ask for it.
QByteArray PipedWav(const QStringList& source, const QString& format = QStringLiteral("pcm_f32le")) {
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::SeparateChannels);
    encoder.start(GetEncoderPath(), QStringList{"-hide_banner", "-nostdin", "-v", "error"} + source +
                                        QStringList{"-c:a", format, "-f", "wav", "pipe:1"});
    encoder.waitForFinished(60000);
    return encoder.readAllStandardOutput();
}

// ebur128's own true peak of the same audio, to 0.1 dB.
double EbuTruePeak(const QStringList& source) {
    QString log;
    RunTool(GetEncoderPath(),
            QStringList{"-hide_banner", "-nostdin", "-nostats"} + source +
                QStringList{"-af", "ebur128=peak=true:framelog=verbose", "-f", "null", "-"},
            &log);
    return EbuTruePeakInLog(log).value_or(NAN);
}

std::optional<LevelReading> Meter(const QByteArray& wav, qsizetype piece,
                                  Metering metering = Metering::TruePeak) {
    LevelMeter meter(metering);
    for (qsizetype at = 0; at < wav.size(); at += piece)
        meter.feed(QByteArrayView(wav).sliced(at, std::min(piece, wav.size() - at)));
    return meter.finish();
}

QStringList Lavfi(const QString& graph) { return {"-f", "lavfi", "-i", graph}; }

// Tones whose true peak is known: the meter finds it within 0.05 dB in
// the middle of the tone (its abrupt start and end overshoot, as they would
// in any reconstruction) and never reads the whole tone lower.
TEST(LevelMeter, FindsTheKnownPeakOfATone) {
    struct Case {
        const char* name;
        QString graph;
        double truePeakDb;
        int rateHz;
        int channels;
    } cases[] = {
        // A quarter of the rate, 45 degrees off: every sample at 0.707 of the
        // wave's top, so the true peak is 3 dB above the sample peak.
        {"peaks between the samples",
         "aevalsrc=0.5*sin(2*PI*11025*t+PI/4)|0.25*sin(2*PI*11025*t+PI/4):s=44100:d=2", -6.02,
         44100, 2},
        {"8 kHz mono: twenty-three values between two samples",
         "aevalsrc=0.5*sin(2*PI*2000*t+PI/4):s=8000:d=2", -6.02, 8000, 1},
        {"float past full scale, six channels at 48 kHz",
         "aevalsrc=1.4*sin(2*PI*997*t)|0|0|0|0|0.1*sin(2*PI*50*t):s=48000:d=2,"
         "aformat=channel_layouts=5.1",
         2.92, 48000, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LevelReading> reading = Meter(PipedWav(Lavfi(c.graph)), 65536);
        ASSERT_TRUE(reading.has_value());
        EXPECT_EQ(reading->sampleRateHz, c.rateHz);
        EXPECT_EQ(reading->channels, c.channels);
        ASSERT_EQ(reading->framePeaksDb.size(), 20u);
        EXPECT_NEAR(reading->framePeaksDb[10] - LevelMeter::kMarginDb, c.truePeakDb, 0.05);
        EXPECT_GE(reading->truePeakDb - LevelMeter::kMarginDb, c.truePeakDb - 0.05);
    }
}

// On real recordings, as they are and after a loud limited MP3 encode (the
// encoder's own overshoot between the samples), the meter reads what ebur128
// reads: ebur128 prints a tenth of a dB, and the meter adds its margin, so
// it may be that much above, never below.
TEST(LevelMeter, ReadsWhatEbur128ReadsOnRealRecordings) {
    const QString folder = MakeTestFolder("true-peak-real");
    const QString loud = folder + "/loud speech.mp3";
    ASSERT_EQ(RunTool(GetEncoderPath(), {"-hide_banner", "-nostdin", "-v", "error", "-i",
                                         LOUDMILL_SPEECH_FILE, "-af",
                                         "volume=8dB," + LimiterFilter(-1.0, 0), "-b:a", "128k",
                                         loud}),
              0);
    for (const QString& path : {QString(LOUDMILL_SPEECH_FILE), loud}) {
        SCOPED_TRACE(path.toStdString());
        const QStringList source{"-i", path};
        const std::optional<LevelReading> reading = Meter(PipedWav(source), 65536);
        ASSERT_TRUE(reading.has_value());
        const double ebu = EbuTruePeak(source);
        ASSERT_FALSE(std::isnan(ebu));
        EXPECT_GE(reading->truePeakDb, ebu - 0.05);
        EXPECT_LE(reading->truePeakDb, ebu + 0.2);
    }
}

// The pipe cuts the stream anywhere, also inside the header and inside a
// sample; the reading is the same. Every 100 ms has its own peak, where it is.
TEST(LevelMeter, PiecesAndFrames) {
    // 1.05 s of silence with one loud stretch from 0.5 s to 0.6 s: eleven
    // frames, the last one short.
    const QByteArray wav =
        PipedWav(Lavfi("aevalsrc='if(between(t,0.5,0.6),0.5*sin(2*PI*1000*t),0)':s=44100:d=1.05"));
    const std::optional<LevelReading> whole = Meter(wav, wav.size());
    ASSERT_TRUE(whole.has_value());
    ASSERT_EQ(whole->framePeaksDb.size(), 11u);
    for (qsizetype piece : {1, 3, 7, 4096}) {
        const std::optional<LevelReading> cut = Meter(wav, piece);
        ASSERT_TRUE(cut.has_value()) << piece;
        EXPECT_EQ(cut->truePeakDb, whole->truePeakDb) << piece;
        EXPECT_EQ(cut->framePeaksDb, whole->framePeaksDb) << piece;
    }
    EXPECT_NEAR(whole->truePeakDb, -6.02 + LevelMeter::kMarginDb, 0.05);
    for (std::size_t frame = 0; frame < whole->framePeaksDb.size(); ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 5) {
            EXPECT_NEAR(whole->framePeaksDb[frame], whole->truePeakDb, 0.01);
        } else if (frame != 6) { // the stretch's last sample may fall just after 0.6 s
            EXPECT_LT(whole->framePeaksDb[frame], -60.0f);
        }
    }
}

// A boost's check and the lower-the-boost pass read the sample peak and
// the mean level from the meter, where astats and volumedetect read them
// before: the same figures, and a float stream past full scale as it is
// (volumedetect clips it to 16 bits first and reads its mean 1.6 dB low).
TEST(LevelMeter, SamplePeakAndMeanLevelAsAstatsAndVolumedetect) {
    struct Case {
        QStringList source;
        double meanLevelDb; // NaN: whatever volumedetect says
    } cases[] = {
        {{"-i", LOUDMILL_SPEECH_FILE}, NAN},
        // Mean squares 0.98 and 0.02: -3.01 dB over both channels.
        {Lavfi("aevalsrc=1.4*sin(2*PI*441*t)|0.2*sin(2*PI*3000*t):s=44100:d=1"), -3.01},
        // The first channel peaks between its samples (0.5 against 0.35 on
        // them), above the second's samples (0.4): the sample peak is 0.4
        // however the meter is asked to read.
        {Lavfi("aevalsrc=0.5*sin(2*PI*11025*t+PI/4)|0.4*sin(2*PI*441*t):s=44100:d=1"), NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.join(' ').toStdString());
        QString log;
        RunTool(GetEncoderPath(),
                QStringList{"-hide_banner", "-nostdin", "-nostats"} + c.source +
                    QStringList{"-af",
                                "astats=measure_perchannel=none:measure_overall=Peak_level,"
                                "volumedetect",
                                "-f", "null", "-"},
                &log);
        const std::optional<double> astatsPeak = AstatsPeakInLog(log);
        const std::optional<double> mean = ParseMeanLevelDb(log);
        ASSERT_TRUE(astatsPeak && mean) << log.toStdString();
        const std::optional<LevelReading> reading =
            Meter(PipedWav(c.source), 65536, Metering::SamplePeak);
        ASSERT_TRUE(reading.has_value());
        EXPECT_NEAR(reading->samplePeakDb, *astatsPeak, 0.01);
        for (Metering between : {Metering::TruePeak, Metering::Loudness}) {
            const std::optional<LevelReading> oversampled = Meter(PipedWav(c.source), 65536, between);
            ASSERT_TRUE(oversampled.has_value());
            EXPECT_NEAR(oversampled->samplePeakDb, *astatsPeak, 0.01) << int(between);
        }
        if (std::isnan(c.meanLevelDb))
            EXPECT_NEAR(reading->meanLevelDb, *mean, 0.06); // volumedetect prints tenths
        else
            EXPECT_NEAR(reading->meanLevelDb, c.meanLevelDb, 0.01);
        // Without the oversampling the "true" peak is the sample peak.
        EXPECT_NEAR(reading->truePeakDb, reading->samplePeakDb, 1e-4);
    }
}

// A plain float WAV (the form a float file has on disk) of the given
// interleaved samples.
QByteArray FloatWav(const std::vector<float>& samples, int channels, int rateHz) {
    const auto le = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
        return b;
    };
    const quint32 dataBytes = quint32(samples.size() * sizeof(float));
    QByteArray wav = "RIFF" + le(36 + dataBytes, 4) + "WAVEfmt " + le(16, 4) + le(3, 2) +
                     le(channels, 2) + le(rateHz, 4) + le(rateHz * channels * 4, 4) +
                     le(channels * 4, 2) + le(32, 2) + "data" + le(dataBytes, 4);
    wav.append(reinterpret_cast<const char*>(samples.data()), qsizetype(dataBytes));
    return wav;
}

// A float file with one sample that is no number: a 0.9 sine, stereo, one
// NaN or infinity in the right channel at its start, middle or end. Every
// peak that holds it reads over full scale (+inf), the frames far from it
// read the sine, the mean stays the sine's, and the pieces the stream comes
// in change nothing. Before, the NaN's bits won the integer maximum and the
// float maximum after it dropped its whole block's peak: such a file read as
// silence.
TEST(LevelMeter, SamplesThatAreNoNumbersReadOverFullScale) {
    constexpr int kRate = 44100;
    constexpr int kFrames = kRate; // ten 100 ms frames
    std::vector<float> tone(std::size_t(kFrames) * 2);
    for (int n = 0; n < kFrames; ++n)
        tone[2 * n] = tone[2 * n + 1] = float(0.9 * std::sin(2 * M_PI * 441.0 * n / kRate));
    const QByteArray cleanWav = FloatWav(tone, 2, kRate);
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        float value;
    } values[] = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                  {"+inf", std::numeric_limits<float>::infinity()},
                  {"-inf", -std::numeric_limits<float>::infinity()}};
    const struct {
        const char* name;
        int frame;
    } places[] = {{"start", 0}, {"middle", kFrames / 2 + 7}, {"end", kFrames - 1}};
    for (const auto& value : values) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(value.name) + " at the " + place.name);
            std::vector<float> samples = tone;
            samples[std::size_t(place.frame) * 2 + 1] = value.value;
            const QByteArray wav = FloatWav(samples, 2, kRate);
            for (const Metering metering : {Metering::TruePeak, Metering::SamplePeak}) {
                const std::optional<LevelReading> clean = Meter(cleanWav, 65536, metering);
                const std::optional<LevelReading> whole = Meter(wav, wav.size(), metering);
                ASSERT_TRUE(whole.has_value() && clean.has_value());
                EXPECT_EQ(whole->samplePeakDb, inf);
                EXPECT_EQ(whole->truePeakDb, inf);
                EXPECT_NEAR(whole->meanLevelDb, clean->meanLevelDb, 1e-3);
                ASSERT_EQ(whole->framePeaksDb.size(), 10u);
                const std::size_t held = std::size_t(place.frame) / (kRate / 10);
                EXPECT_EQ(whole->framePeaksDb[held], inf);
                const std::size_t far = held < 5 ? 8 : 1;
                EXPECT_NEAR(whole->framePeaksDb[far], clean->framePeaksDb[far], 1e-6);
                for (qsizetype piece : {1, 3, 7, 4096}) {
                    const std::optional<LevelReading> cut = Meter(wav, piece, metering);
                    ASSERT_TRUE(cut.has_value()) << piece;
                    EXPECT_EQ(cut->samplePeakDb, whole->samplePeakDb) << piece;
                    EXPECT_EQ(cut->truePeakDb, whole->truePeakDb) << piece;
                    EXPECT_EQ(cut->framePeaksDb, whole->framePeaksDb) << piece;
                    EXPECT_NEAR(cut->meanLevelDb, whole->meanLevelDb, 1e-9) << piece;
                }
            }
        }
    }
}

TEST(LevelMeter, RefusesWhatIsNoFloatWav) {
    const QStringList tone = Lavfi("sine=frequency=440:sample_rate=44100:duration=0.5");
    EXPECT_FALSE(Meter(PipedWav(tone, "pcm_s16le"), 4096).has_value()) << "16-bit samples";
    EXPECT_FALSE(Meter(QByteArray(5000, 'x'), 4096).has_value()) << "no WAV at all";
    EXPECT_FALSE(Meter(PipedWav(tone).left(40), 4096).has_value()) << "ends inside the header";
    EXPECT_FALSE(Meter({}, 4096).has_value()) << "nothing";

    const std::optional<LevelReading> silence =
        Meter(PipedWav(Lavfi("anullsrc=r=44100:cl=stereo:d=0.5")), 4096);
    ASSERT_TRUE(silence.has_value());
    EXPECT_TRUE(std::isinf(silence->truePeakDb) && silence->truePeakDb < 0);
}

// FFmpeg's ebur128 (dual mono for a mono file) as the referee of the
// meter's loudness: the integrated loudness to 0.1 LU, the same in
// any piece size, a mono file 3 dB louder than one channel alone, a click
// too short to gate measured over its length, and silence and a damaged
// sample read as what they are. (The range to 0.2 LU: ebur128 bins it.)
TEST(LevelMeter, ReadsTheLoudnessAsEbur128Does) {
    const auto reference = [](const QStringList& source) {
        QString log;
        RunTool(GetEncoderPath(),
                QStringList{"-hide_banner", "-nostdin", "-nostats"} + source +
                    QStringList{"-af", "ebur128=dualmono=true:framelog=verbose", "-f", "null", "-"},
                &log);
        const QString summary = log.mid(log.lastIndexOf("Summary:"));
        const auto number = [&summary](const char* pattern) {
            const QRegularExpressionMatch m = QRegularExpression(pattern).match(summary);
            return m.hasMatch() ? m.captured(1).toDouble() : NAN;
        };
        return std::make_pair(number("I:\\s*(\\S+) LUFS"), number("LRA:\\s*(\\S+) LU"));
    };
    const struct {
        const char* name;
        QString graph;
    } cases[] = {
        {"music-like stereo noise with a quiet bridge",
         "anoisesrc=c=pink:a=0.3:d=8:r=44100:seed=7,aformat=channel_layouts=stereo,"
         "volume='if(between(t,3,5),0.1,1)':eval=frame"},
        {"8 kHz mono speech band", "anoisesrc=c=brown:a=0.2:d=6:r=8000:seed=7"},
        {"5.1 at 48 kHz", "anoisesrc=a=0.1:d=5:r=48000:seed=7,aformat=channel_layouts=5.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray wav = PipedWav(Lavfi(c.graph));
        const auto [integrated, range] = reference(Lavfi(c.graph));
        ASSERT_TRUE(std::isfinite(integrated));
        for (qsizetype piece : {qsizetype(65536), qsizetype(1001)}) {
            const std::optional<LevelReading> reading = Meter(wav, piece, Metering::Loudness);
            ASSERT_TRUE(reading && reading->loudness);
            ASSERT_TRUE(reading->loudness->integratedLufs.has_value());
            EXPECT_NEAR(*reading->loudness->integratedLufs, integrated, 0.1);
            // ebur128 bins the short-term values in tenths of an LU for its range.
            EXPECT_NEAR(reading->loudness->rangeLu, range, 0.2);
            EXPECT_EQ(reading->loudness->momentaryLufs.size(), reading->framePeaksDb.size());
        }
    }

    // The same sound in one channel and as mono: heard on two speakers the
    // mono file is 3 dB louder than the stereo file with one side silent.
    const QString tone = "aevalsrc=0.25*sin(2*PI*1000*t):s=44100:d=3";
    const auto mono = Meter(PipedWav(Lavfi(tone)), 65536, Metering::Loudness);
    const auto oneSide =
        Meter(PipedWav(Lavfi("aevalsrc=0.25*sin(2*PI*1000*t)|0:s=44100:d=3")), 65536,
              Metering::Loudness);
    ASSERT_TRUE(mono && oneSide && mono->loudness->integratedLufs &&
                oneSide->loudness->integratedLufs);
    EXPECT_NEAR(*mono->loudness->integratedLufs - *oneSide->loudness->integratedLufs, 3.01, 0.05);

    // 70 ms of a tone: no 400 ms block to gate, yet a sound; its loudness
    // over its length is the tone's own (a full-scale sine reads -3 LUFS in
    // one channel, 0 as mono heard on two speakers).
    const auto blip =
        Meter(PipedWav(Lavfi("aevalsrc=0.5*sin(2*PI*1000*t):s=44100:d=0.07")), 4096,
              Metering::Loudness);
    ASSERT_TRUE(blip && blip->loudness);
    EXPECT_FALSE(blip->loudness->integratedLufs.has_value());
    ASSERT_TRUE(blip->loudness->wholeLengthLufs.has_value());
    EXPECT_NEAR(*blip->loudness->wholeLengthLufs, -6.0, 0.3);

    const auto silence =
        Meter(PipedWav(Lavfi("anullsrc=r=44100:cl=stereo:d=2")), 65536, Metering::Loudness);
    ASSERT_TRUE(silence && silence->loudness);
    EXPECT_FALSE(silence->loudness->integratedLufs.has_value());
    EXPECT_FALSE(silence->loudness->wholeLengthLufs.has_value());
}

// A sample that is no number would stay in the weighting filter for good:
// it counts as one click at full scale, and the loudness stays a number
// near the tone's own.
TEST(LevelMeter, ADamagedSampleLeavesTheLoudnessANumber) {
    QByteArray wav = PipedWav(Lavfi("aevalsrc=0.1*sin(2*PI*1000*t):s=44100:d=3"));
    const qsizetype dataAt = wav.indexOf("data") + 8;
    ASSERT_GT(dataAt, 8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(wav.data() + dataAt + 4 * 44100, &nan, sizeof nan);
    const auto reading = Meter(wav, 65536, Metering::Loudness);
    ASSERT_TRUE(reading && reading->loudness && reading->loudness->integratedLufs);
    EXPECT_NEAR(*reading->loudness->integratedLufs, -20.0, 0.5);
}

} // namespace

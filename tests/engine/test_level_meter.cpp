// The program's own true-peak meter, fed the float WAV the encoder writes to
// a pipe, judged against FFmpeg's ebur128 on the same audio: a peak between
// the samples, low sample rates, several channels, levels past full scale
// and a real speech recording.

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/levels/Loudness.h"
#include "engine/levels/LevelMeter.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>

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
    return ParseTruePeak(log).value_or(NAN);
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
        const std::optional<double> astatsPeak = ParsePeakDb(log);
        const std::optional<double> mean = ParseMeanLevelDb(log);
        ASSERT_TRUE(astatsPeak && mean) << log.toStdString();
        const std::optional<LevelReading> reading =
            Meter(PipedWav(c.source), 65536, Metering::SamplePeak);
        ASSERT_TRUE(reading.has_value());
        EXPECT_NEAR(reading->samplePeakDb, *astatsPeak, 0.01);
        if (std::isnan(c.meanLevelDb))
            EXPECT_NEAR(reading->meanLevelDb, *mean, 0.06); // volumedetect prints tenths
        else
            EXPECT_NEAR(reading->meanLevelDb, c.meanLevelDb, 0.01);
        // Without the oversampling the "true" peak is the sample peak.
        EXPECT_NEAR(reading->truePeakDb, reading->samplePeakDb, 1e-4);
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

} // namespace

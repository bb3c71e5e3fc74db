// Files measured when listed, through a whole run: the change the list
// predicts is the change the decoded output has (FFmpeg as referee, a mono
// file heard on two speakers), and a run takes the measurement in place of
// its own first pass while the file is unchanged.

#include "BatchFixture.h"
#include "Referee.h"
#include "engine/analysis/BackgroundMeasuring.h"
#include "engine/analysis/ChangePrediction.h"

#include <QRegularExpression>


namespace {

// One file measured as the window measures a listed one.
SourceMeasurement MeasuredWhenListed(const QString& path) {
    BackgroundMeasuring measuring{MeasurementCache(MakeTestFolder("listed-cache"))};
    bool reported = false;
    QObject::connect(&measuring, &BackgroundMeasuring::measured, [&] { reported = true; });
    measuring.measure({path});
    EXPECT_TRUE(WaitUntil([&] { return reported; }, 60000));
    const std::optional<SourceMeasurement> whole = measuring.whole(path);
    EXPECT_TRUE(whole.has_value()) << path.toStdString();
    return whole.value_or(SourceMeasurement{});
}

class ListedMeasurements : public BatchTest<> {
protected:
    // Predicts, then converts `source` as a window would a listed file, with
    // its measurement; fails the test if the run analysed it anyway.
    PredictedChange Convert(const QString& source, const char* format, int volumeIndex,
                            const SourceMeasurement& measured, int n) {
        ChooseLevels(options, MakeTestFolder(QString("listed-out-%1").arg(n)), format, volumeIndex,
                     ClipMode::LimitPeaks, false);
        const PredictedChange predicted = PredictChange(options, measured, false);
        rows = VectorRows();
        rows.add(source);
        rows.measurements[0] = measured;
        bool analysed = false;
        rows.onStatus = [&](int, const RowStatus& status) {
            analysed = analysed || status == RowStatus::analysing();
        };
        run();
        EXPECT_FALSE(analysed) << "the list's measurement stands for the first pass";
        return predicted;
    }
};

// Speech (a real recording, mono), music-like noise with its dynamics and a
// quiet tone, in five formats, boosted to 250 % through the limiter and taken
// to -16 LUFS: a target's prediction lands within half a decibel of what the
// output measures, a limited boost's within 0.6 dB (the model's share of the
// limiter; the table on real recordings is in docs/listed-measurements.md).
// The run never analyses a file the list measured.
TEST_F(ListedMeasurements, PredictionIsWhatTheOutputMeasures) {
    const QString speech = copyIn(LOUDMILL_SPEECH_FILE, "speech.wav");
    const QString music = in + "/music.wav";
    Make({"-f", "lavfi", "-i",
          "anoisesrc=c=pink:a=0.25:d=10:r=44100:seed=3,aformat=channel_layouts=stereo,"
          "volume='0.6+0.4*sin(2*PI*0.4*t)':eval=frame",
          "-c:a", "pcm_s16le", music});
    const QString tone = in + "/tone.wav";
    Make({"-f", "lavfi", "-i", "aevalsrc=0.05*sin(2*PI*440*t)|0.05*sin(2*PI*440*t):s=44100:d=6",
          "-c:a", "pcm_s16le", tone});

    const struct {
        const char* name;
        int volumeIndex;
        double within;
    } modes[] = {{"250 %", VolumeIndex(250), 0.6}, {"-16 LUFS", LoudnessIndex(-16), 0.5}};
    int n = 0;
    for (const QString& source : {speech, music, tone}) {
        const SourceMeasurement measured = MeasuredWhenListed(source);
        const Measured before = Measure(source);
        for (const char* format : {"mp3", "ogg", "opus", "m4a", "wav"}) {
            for (const auto& mode : modes) {
                SCOPED_TRACE(QString("%1 to %2 at %3")
                                 .arg(QFileInfo(source).fileName(), format, mode.name)
                                 .toStdString());
                const PredictedChange predicted = Convert(source, format, mode.volumeIndex,
                                                          measured, ++n);
                const VectorRows::Row& row = rows.rows[0];
                ASSERT_TRUE(row.status.isCompleted()) << row.status.text().toStdString();
                EXPECT_TRUE(row.log.contains("Measured when listed")) << row.log.toStdString();
                const Measured after = Measure(row.outputPath);
                EXPECT_EQ(after.fullScale, 0);
                EXPECT_NEAR(predicted.changeDb, after.lufs - before.lufs, mode.within)
                    << row.status.text().toStdString();
            }
        }
    }
}

// A dense master at full scale: how much of a boost a lossy format takes back
// (its encoder's overshoot) is known only once encoded, so the list does not
// promise the boost: it says the limiter takes a share, and never more than
// the gain asked.
TEST_F(ListedMeasurements, ADenseMasterIsNotPromisedItsBoost) {
    const QString master = in + "/master.wav";
    Make({"-f", "lavfi", "-i",
          "anoisesrc=c=pink:a=0.5:d=10:r=44100:seed=3,aformat=channel_layouts=stereo,"
          "acompressor=threshold=0.05:ratio=10:attack=2:release=40:makeup=8,"
          "alimiter=limit=0.98:level=false",
          "-c:a", "pcm_s16le", master});
    const SourceMeasurement measured = MeasuredWhenListed(master);
    int n = 100;
    for (const char* format : {"mp3", "ogg", "m4a"}) {
        SCOPED_TRACE(format);
        const PredictedChange predicted = Convert(master, format, VolumeIndex(250), measured, ++n);
        EXPECT_EQ(predicted.kind, PredictedChange::Kind::PeaksLimited);
        EXPECT_LT(predicted.changeDb, predicted.askedDb - 3.0);
        ASSERT_TRUE(rows.rows[0].status.isCompleted());
        EXPECT_EQ(Measure(rows.rows[0].outputPath).fullScale, 0);
    }
}

// The encoder processes a row's log tells of: each encode's command line
// ("ffmpeg -..."; the encoder's banner says "ffmpeg version") and each
// decode check's verdict.
int EncoderPasses(const QString& log) {
    return int(log.split('\n').filter(QRegularExpression("^(ffmpeg -|Decode check)")).size());
}

// A listed file whose true peak after the gain is far under the format's
// ceiling is encoded once, with a plain gain: no limiter, no decode check,
// and a row whose figure is the decoded change (FFmpeg as referee: within
// 0.1 dB, mean level for a boost, loudness for a target) with no sample at
// full scale. The same speech near the ceiling still gets the limiter and the
// check.
TEST_F(ListedMeasurements, OnlyAFileNearTheCeilingIsLimitedAndChecked) {
    const QString quiet = in + "/quiet.wav";
    const QString near = in + "/near.wav";
    // The real speech recording peaks at -2.1 dBTP.
    Make({"-i", LOUDMILL_SPEECH_FILE, "-af", "volume=-18dB", "-c:a", "pcm_s16le", quiet});
    Make({"-i", LOUDMILL_SPEECH_FILE, "-af", "volume=-2dB", "-c:a", "pcm_s16le", near});
    const SourceMeasurement quietMeasured = MeasuredWhenListed(quiet);
    const SourceMeasurement nearMeasured = MeasuredWhenListed(near);
    const PreciseLevels quietBefore = MeasurePrecisely(quiet);
    int n = 200;
    for (const char* format : {"mp3", "ogg", "opus", "m4a", "ac3", "wma"}) {
        for (const int volume : {VolumeIndex(150), LoudnessIndex(-23)}) {
            SCOPED_TRACE(QString("%1, %2").arg(format).arg(volume).toStdString());
            const PredictedChange predicted = Convert(quiet, format, volume, quietMeasured, ++n);
            const VectorRows::Row& row = rows.rows[0];
            ASSERT_TRUE(row.status.isCompleted()) << row.status.text().toStdString();
            EXPECT_EQ(EncoderPasses(row.log), 1) << row.log.toStdString();
            EXPECT_FALSE(row.log.contains("alimiter")) << row.log.toStdString();
            EXPECT_FALSE(row.log.contains("Decode check")) << row.log.toStdString();
            EXPECT_EQ(Measure(row.outputPath).fullScale, 0);
            const PreciseLevels after = MeasurePrecisely(row.outputPath);
            const double decoded = volume == VolumeIndex(150) ? after.meanDb - quietBefore.meanDb
                                                              : after.lufs - quietBefore.lufs;
            EXPECT_NEAR(row.status.gainDb(), decoded, 0.1) << row.status.text().toStdString();
            EXPECT_NEAR(predicted.changeDb, row.status.gainDb(), 0.05);
        }
        SCOPED_TRACE(QString("%1, near the ceiling").arg(format).toStdString());
        Convert(near, format, VolumeIndex(150), nearMeasured, ++n);
        const VectorRows::Row& row = rows.rows[0];
        ASSERT_TRUE(row.status.isCompleted()) << row.status.text().toStdString();
        EXPECT_GE(EncoderPasses(row.log), 2) << row.log.toStdString();
        EXPECT_TRUE(row.log.contains("alimiter")) << row.log.toStdString();
        EXPECT_TRUE(row.log.contains("Decode check")) << row.log.toStdString();
        EXPECT_EQ(Measure(row.outputPath).fullScale, 0);
    }
}

// A file that changed after it was measured is measured again by the run,
// and reaches the target as its new self.
TEST_F(ListedMeasurements, AChangedFileIsAnalysedAgain) {
    const QString path = in + "/changing.wav";
    Make({"-f", "lavfi", "-i", "aevalsrc=0.05*sin(2*PI*440*t)|0.05*sin(2*PI*440*t):s=44100:d=4",
          "-c:a", "pcm_s16le", path});
    const SourceMeasurement measured = MeasuredWhenListed(path);
    Make({"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*440*t):s=44100:d=5",
          "-c:a", "pcm_s16le", path});
    options.formatIndex = FormatIndex("mp3");
    options.changeVolume = true;
    options.volumeIndex = LoudnessIndex(-16);
    rows.add(path);
    rows.measurements[0] = measured;
    bool analysed = false;
    rows.onStatus = [&](int, const RowStatus& status) {
        analysed = analysed || status == RowStatus::analysing();
    };
    run();
    ASSERT_TRUE(rows.rows[0].status.isCompleted()) << rows.rows[0].status.text().toStdString();
    EXPECT_TRUE(analysed);
    EXPECT_FALSE(rows.rows[0].log.contains("Measured when listed"));
    EXPECT_NEAR(Measure(rows.rows[0].outputPath).lufs, -16.0, 0.3);
}

} // namespace

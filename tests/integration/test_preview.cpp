// A listed file's preview against the run: the preview's result is the same
// passage of the output a whole run writes (FFmpeg as referee, loudness and
// true peak within 0.2 dB), whatever the passage's own loudness says, and
// the passage is the file's loudest.

#include "BatchFixture.h"
#include "Referee.h"
#include "engine/analysis/BackgroundMeasuring.h"
#include "engine/run/FilePreview.h"

#include <cstdio>

namespace {

SourceMeasurement MeasuredWhenListed(const QString& path) {
    BackgroundMeasuring measuring{MeasurementCache(MakeTestFolder("preview-cache"))};
    bool reported = false;
    QObject::connect(&measuring, &BackgroundMeasuring::measured, [&] { reported = true; });
    measuring.measure({path});
    EXPECT_TRUE(WaitUntil([&] { return reported; }, 60000));
    const std::optional<SourceMeasurement> whole = measuring.whole(path);
    EXPECT_TRUE(whole.has_value()) << path.toStdString();
    return whole.value_or(SourceMeasurement{});
}

// `seconds` of `path` from `start`, decoded to float WAV.
QString Cut(const QString& path, double start, double seconds, const QString& to) {
    Make({"-ss", QString::number(start, 'f', 3), "-t", QString::number(seconds, 'f', 3), "-i",
          path, "-c:a", "pcm_f32le", to});
    return to;
}

class Preview : public BatchTest<> {
protected:
    // The preview of `source` with the options as they are now.
    std::unique_ptr<FilePreview> MakePreview(const QString& source,
                                             const SourceMeasurement& measured) {
        auto preview = std::make_unique<FilePreview>(options, source, measured,
                                                     MakeTestFolder("preview-files") + "/");
        std::optional<bool> made;
        QObject::connect(preview.get(), &FilePreview::finished, [&](bool ok) { made = ok; });
        preview->start();
        EXPECT_TRUE(WaitUntil([&] { return made.has_value(); }, 120000));
        EXPECT_TRUE(made.value_or(false)) << preview->log().toStdString();
        return preview;
    }
};

// Forty seconds of quieter music-like noise with a loud passage from 22 s
// to 28 s. Through the limiter at 250 % and to a loudness target, in formats
// whose encoders delay, pad and overshoot differently, as a lossless MP3
// change and with voices evened: the preview's result measures as the
// output's same ten seconds. A target's gain is the whole file's: the loud
// passage alone would be given less.
TEST_F(Preview, ResultIsTheOutputsSamePassage) {
    const QString music = in + "/music.wav";
    Make({"-f", "lavfi", "-i",
          "anoisesrc=c=pink:a=0.3:d=40:r=44100:seed=5,aformat=channel_layouts=stereo,"
          "volume='if(between(t,22,28),1,0.4)*(0.8+0.2*sin(2*PI*0.5*t))':eval=frame",
          "-c:a", "pcm_s16le", music});
    const SourceMeasurement musicMeasured = MeasuredWhenListed(music);

    // The same as an MP3, for the lossless change of its frames.
    const QString mp3 = in + "/music.mp3";
    Make({"-i", music, "-c:a", "libmp3lame", "-b:a", "192k", mp3});
    const SourceMeasurement mp3Measured = MeasuredWhenListed(mp3);

    const struct {
        const char* format;
        int volumeIndex;
        bool fromMp3Losslessly;
        bool evenVoices;
    } cases[] = {
        {"mp3", VolumeIndex(250), false, false},  {"m4a", LoudnessIndex(-16), false, false},
        {"opus", LoudnessIndex(-16), false, false}, {"ogg", LoudnessIndex(-23), false, false},
        {"mp3", VolumeIndex(250), true, false},   {"mp3", LoudnessIndex(-16), false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1, volume entry %2%3%4")
                         .arg(c.format)
                         .arg(c.volumeIndex)
                         .arg(c.fromMp3Losslessly ? ", lossless" : "")
                         .arg(c.evenVoices ? ", voices evened" : "")
                         .toStdString());
        ChooseLevels(options, MakeTestFolder(QString("preview-out-%1").arg(++n)), c.format,
                     c.volumeIndex, ClipMode::LimitPeaks, c.fromMp3Losslessly);
        options.evenVoices = c.evenVoices;
        const QString source = c.fromMp3Losslessly ? mp3 : music;
        const SourceMeasurement& measured = c.fromMp3Losslessly ? mp3Measured : musicMeasured;
        const std::unique_ptr<FilePreview> preview = MakePreview(source, measured);
        const PreviewSpan span = preview->span();
        EXPECT_DOUBLE_EQ(span.seconds, FilePreview::kSeconds);
        // Around the loud six seconds.
        EXPECT_LE(span.startSeconds, 22.0);
        EXPECT_GE(span.startSeconds + span.seconds, 28.0);

        rows = VectorRows();
        rows.add(source);
        rows.measurements[0] = measured;
        run();
        const VectorRows::Row& row = rows.rows[0];
        ASSERT_TRUE(row.status.isCompleted()) << row.status.detailedText().toStdString();

        const Measured result = Measure(preview->resultWav());
        const Measured passage = Measure(
            Cut(row.outputPath, span.startSeconds, span.seconds, out + QString("/cut%1.wav").arg(n)));
        // The figures, for the record.
        std::printf("%s%s%s: preview %.2f LUFS %.2f dBTP, output's passage %.2f LUFS %.2f dBTP\n",
                    c.format, c.fromMp3Losslessly ? " lossless" : "",
                    c.evenVoices ? " voices evened" : "", result.lufs, result.truePeakDb,
                    passage.lufs, passage.truePeakDb);
        EXPECT_NEAR(result.lufs, passage.lufs, 0.2);
        EXPECT_NEAR(result.truePeakDb, passage.truePeakDb, 0.2);
        // The original is the source's same passage, as it is.
        const Measured original = Measure(preview->originalWav());
        const Measured sourcePassage =
            Measure(Cut(source, span.startSeconds, span.seconds, out + QString("/src%1.wav").arg(n)));
        EXPECT_NEAR(original.lufs, sourcePassage.lufs, 0.05);
        // Loud enough to tell apart: the result is the louder one.
        EXPECT_GT(result.lufs, original.lufs + 1.0);
    }
}

// The passage of a file shorter than ten seconds is all of it; one without
// blocks (silence) starts at the beginning; the loudest window is found
// where it is, and never runs past the end.
TEST(LoudestSpan, FindsTheLoudestWindowInsideTheFile) {
    std::vector<LoudnessBlock> blocks(600, LoudnessBlock{-40.0f, -20.0f}); // 60 s
    for (size_t i = 450; i < 480; ++i)
        blocks[i].momentaryLufs = -10.0f; // 45.0 .. 48.0 s
    const PreviewSpan loud = LoudestSpan(blocks, 60.0, 10.0);
    EXPECT_DOUBLE_EQ(loud.seconds, 10.0);
    EXPECT_LE(loud.startSeconds, 44.7);
    EXPECT_GE(loud.startSeconds + loud.seconds, 48.0);

    for (size_t i = 590; i < 600; ++i)
        blocks[i].momentaryLufs = 0.0f; // the last second, louder still
    const PreviewSpan atEnd = LoudestSpan(blocks, 60.0, 10.0);
    EXPECT_GE(atEnd.startSeconds + atEnd.seconds, 59.8);
    EXPECT_LE(atEnd.startSeconds + atEnd.seconds, 60.0);

    const PreviewSpan shortFile = LoudestSpan(std::vector<LoudnessBlock>(40), 4.0, 10.0);
    EXPECT_DOUBLE_EQ(shortFile.startSeconds, 0.0);
    EXPECT_DOUBLE_EQ(shortFile.seconds, 4.0);
    const PreviewSpan silent = LoudestSpan({}, 30.0, 10.0);
    EXPECT_DOUBLE_EQ(silent.startSeconds, 0.0);
    EXPECT_DOUBLE_EQ(silent.seconds, 10.0);
}

} // namespace

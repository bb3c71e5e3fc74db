// The lossless MP3 change and its undo: the record the change leaves (steps
// added over boosts), and the undo that gives back every frame byte for byte,
// by a run (the batch mode's --undo-lossless) and in place (the list's menu).

#include "BatchFixture.h"
#include "Referee.h"
#include "engine/mp3/Mp3Frames.h"
#include "engine/tags/LosslessUndo.h"
#include "engine/tags/Mp3GainRecord.h"
#include "platform/FileOperations.h"

namespace {

// Every frame but the information frame, as bytes: the audio a player decodes.
QVector<QByteArray> AudioFrames(const QString& path) {
    const QByteArray bytes = ReadFileBytes(path);
    const std::optional<Mp3Layout> layout = ReadMp3Layout(bytes);
    QVector<QByteArray> frames;
    if (layout)
        for (const Mp3Frame& frame : layout->frames)
            if (!frame.info)
                frames << bytes.mid(frame.offset, frame.length);
    return frames;
}

// How many frames differ between two files with the same number of frames.
int DifferingFrames(const QVector<QByteArray>& a, const QVector<QByteArray>& b) {
    int differing = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        differing += a[i] != b[i] ? 1 : 0;
    return differing;
}

std::string ProbeTitle(const QString& path) {
    QString output;
    RunTool("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of",
                        "default=noprint_wrappers=1:nokey=1", path},
            &output);
    return output.trimmed().toStdString();
}

std::string UndoRecord(const QString& path) {
    const std::optional<Mp3GainUndo> undo = ReadMp3GainUndo(path);
    return undo ? Mp3GainUndoText(*undo).toStdString() : std::string("none");
}

class LosslessUndoTest : public BatchTest<> {
protected:
    void SetUp() override {
        BatchTest<>::SetUp();
        original = in + "/song.mp3";
        QString output;
        ASSERT_EQ(RunTool(GetEncoderPath(),
                          {"-hide_banner", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i",
                           "sine=frequency=440:duration=3", "-af",
                           "volume=0.1,aformat=channel_layouts=stereo", "-metadata",
                           "title=Song", "-c:a", "libmp3lame", "-b:a", "128k", original},
                          &output),
                  0)
            << output.toStdString();
        options.formatIndex = FormatIndex("mp3");
        options.changeVolume = true;
        options.clipModeIndex = int(ClipMode::LetClip);
        options.changeBitrate = false;
        options.changeSampleRate = false;
        options.losslessMp3Boost = true;
    }

    // One run over `source` with the options as they are; the output's path.
    QString runOn(const QString& source) {
        rows.rows.clear();
        rows.add(source);
        run();
        EXPECT_TRUE(rows.rows[0].status.isCompleted()) << rows.rows[0].log.toStdString();
        return rows.rows[0].outputPath;
    }
    QString boost(const QString& source, int percent) {
        options.volumeIndex = VolumeIndex(percent);
        options.undoLosslessMp3 = false;
        return runOn(source);
    }
    // A later stage's source: the last output moved into the input folder.
    QString asSource(const QString& output, const QString& name) {
        const QString path = in + "/" + name;
        EXPECT_TRUE(QFile::rename(output, path));
        return path;
    }

    QString original;
};

TEST_F(LosslessUndoTest, UndoGivesBackEveryFrameAndTheRecordHoldsTheSum) {
    const QVector<QByteArray> before = AudioFrames(original);
    ASSERT_GT(before.size(), 50);

    // 250 % is 5 steps, 150 % 2 more: the record adds them.
    const QString once = asSource(boost(original, 250), "once.mp3");
    EXPECT_EQ(UndoRecord(once), "+005,+005,N");
    EXPECT_EQ(rows.rows[0].status.completion(), RowStatus::Completion::Lossless);
    const QString twice = asSource(boost(once, 150), "twice.mp3");
    EXPECT_EQ(UndoRecord(twice), "+007,+007,N");
    ASSERT_EQ(AudioFrames(twice).size(), before.size());
    EXPECT_EQ(DifferingFrames(AudioFrames(twice), before), before.size());

    options.undoLosslessMp3 = true;
    const QString undone = runOn(twice);
    EXPECT_EQ(rows.rows[0].status, RowStatus::completedLosslessUndone());
    EXPECT_EQ(rows.rows[0].status.text(), "Completed! (lossless boost undone)");
    const QVector<QByteArray> after = AudioFrames(undone);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(DifferingFrames(after, before), 0);
    EXPECT_EQ(UndoRecord(undone), "none");
    EXPECT_EQ(ProbeTitle(undone), "Song");
}

TEST_F(LosslessUndoTest, UndoInPlaceGivesBackTheFile) {
    const QVector<QByteArray> before = AudioFrames(original);
    const QString boosted = asSource(boost(original, 300), "boosted.mp3");
    ASSERT_NE(UndoRecord(boosted), "none");

    QString why;
    ASSERT_TRUE(UndoLosslessInPlace(boosted, &why)) << why.toStdString();
    EXPECT_EQ(DifferingFrames(AudioFrames(boosted), before), 0);
    EXPECT_EQ(AudioFrames(boosted).size(), before.size());
    EXPECT_EQ(UndoRecord(boosted), "none");
    // Nothing is left beside it.
    EXPECT_EQ(Entries(in), QStringList({"boosted.mp3", "song.mp3"}));

    // Once undone, there is nothing more to take back.
    EXPECT_FALSE(UndoLosslessInPlace(boosted, &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(LosslessUndoTest, FileWithoutRecordIsLeftAsItIs) {
    options.undoLosslessMp3 = true;
    const QByteArray bytes = ReadFileBytes(original);
    rows.add(original);
    run();
    EXPECT_EQ(rows.rows[0].status, kCannotConvert);
    EXPECT_TRUE(rows.rows[0].log.contains("no lossless level change is recorded"))
        << rows.rows[0].log.toStdString();
    EXPECT_EQ(Entries(out), QStringList());
    EXPECT_EQ(ReadFileBytes(original), bytes);
}

} // namespace

// A disk that fills while the output is written: FFmpeg 5.1 then fails only
// to write the output's trailer and to close it, and still ends with code 0.
// The row must fail with the full disk as its reason, no part of the output
// may stay behind, and a source the output was to replace stays as it was.
// The disk is a small memory file system mounted for each case; where the
// system does not let the test mount one, the test is skipped.

#include "RecordFigures.h"
#include "FaultsFixture.h"

#include <QFileInfo>

namespace {

const RowStatus kDiskFull = RowStatus::error("No space left on device");

constexpr qint64 kPage = 4096;

qint64 Pages(qint64 bytes) {
    return (bytes + kPage - 1) / kPage;
}

class FullDiskTest : public BatchTest<> {
protected:
    static void SetUpTestSuite() {
        s_media = MakeTestFolder("full-disk-media");
        ASSERT_TRUE(MakeTone(s_media + "/tone.wav", 30.0));
    }

    // The source in the format the case names, made from the 30 s tone.
    static QString SourceAs(const QString& extension, const QString& codec) {
        const QString path = s_media + "/song." + extension;
        if (!QFileInfo::exists(path))
            RunTool(GetEncoderPath(), {"-hide_banner", "-nostdin", "-y", "-i",
                                       s_media + "/tone.wav", "-acodec", codec, path});
        return path;
    }

    inline static QString s_media;
};

struct Mounted {
    QString at;
    bool ok = false;
    Mounted(const QString& folder, qint64 bytes) : at(folder) {
        ok = RunTool("mount", {"-t", "tmpfs", "-o", QString("size=%1").arg(bytes),
                               "loudmill-full-disk", at}) == 0;
    }
    ~Mounted() {
        if (ok)
            RunTool("umount", {at});
    }
};

// Each format's output of the tone needs its size; the disk is given that
// size less 4 to 64 KB, so that the encoder fills it near the end: at the
// trailer, or a few packets before it.
TEST_F(FullDiskTest, AFullDiskFailsTheRowAndLeavesTheSourceAsItWas) {
    struct Case {
        const char* name;
        int format; // the settings list's index
        const char* extension;
        const char* codec;
        bool replace; // "Replace it" with outputs beside their sources
        qint64 missingBytes;
    };
    const Case cases[] = {
        {"MP3, 4 KB short", 0, "mp3", "libmp3lame", false, 4096},
        {"FLAC, 32 KB short", 4, "flac", "flac", false, 32768},
        {"M4A, 4 KB short: no index written", 7, "m4a", "aac", false, 4096},
        {"WMA, 64 KB short", 2, "wma", "wmav2", false, 65536},
        {"OGG replacing its source, 16 KB short", 3, "ogg", "libvorbis", true, 16384},
        {"MP3 replacing its source, 4 KB short", 0, "mp3", "libmp3lame", true, 4096},
        {"WAV replacing its source, 8 KB short", 1, "wav", "pcm_s16le", true, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = SourceAs(c.extension, c.codec);
        ASSERT_TRUE(QFileInfo::exists(source));

        // The output's size, from the same run onto a disk with room.
        const QString roomy = MakeTestFolder("full-disk-roomy");
        const QString first = copyIn(source, "song." + QString(c.extension), roomy);
        DriverRun reference = RunDriver({out, QString::number(c.format), "0", first});
        ASSERT_EQ(WithoutFigure(reference.statuses.value(0)), kCompleted.text()) << reference.errors.toStdString();
        const qint64 outputBytes = QFileInfo(out + "/song." + c.extension).size();
        ASSERT_GT(outputBytes, c.missingBytes + 2 * kPage);
        QFile::remove(out + "/song." + c.extension);

        const QString disk = MakeTestFolder("full-disk");
        const qint64 sourceRoom = c.replace ? Pages(QFileInfo(source).size()) * kPage : 0;
        const Mounted mounted(disk, sourceRoom + (outputBytes - c.missingBytes) / kPage * kPage);
        if (!mounted.ok)
            GTEST_SKIP() << "cannot mount a small file system here";
        QStringList arguments;
        QString listed = source;
        if (c.replace) {
            listed = copyIn(source, "song." + QString(c.extension), disk);
            arguments << "--same-folder" << "--if-exists" << "1" << out;
        } else {
            listed = copyIn(source, "song." + QString(c.extension), in);
            arguments << disk;
        }
        const QByteArray hash = Sha1Of(listed);
        arguments << QString::number(c.format) << "0" << listed;
        const DriverRun result = RunDriver(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_EQ(result.statuses.value(0), kDiskFull.text()) << result.errors.toStdString();
        EXPECT_EQ(Sha1Of(listed), hash);
        // Nothing on the disk but what was there: the source, when it is there.
        EXPECT_EQ(Entries(disk), c.replace ? QStringList{"song." + QString(c.extension)}
                                           : QStringList{});
    }
    EXPECT_EQ(kDiskFull.detailedText(), "Error: the disk is full (No space left on device)");
}

} // namespace

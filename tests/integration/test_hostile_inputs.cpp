// Listed files whose content would make FFmpeg open something else: a
// playlist, a concat list, a device, a pipe. FFmpeg goes by content, not by
// name, so each pass opens a listed file only as a local file in one of the
// audio containers (InputArguments); every row ends truthfully and nothing
// but the listed audio is ever read.

#include "FaultsFixture.h"
#include "engine/ffmpeg/InputArguments.h"

#include <random>
#include <sys/stat.h>

namespace {

const RowStatus kNotAnAudioContainer = RowStatus::error("Format not on whitelist");

class HostileInputsTest : public BatchTest<> {
protected:
    static void SetUpTestSuite() {
        s_media = MakeTestFolder("hostile-inputs-media");
        ASSERT_TRUE(MakeTone(s_media + "/tone.wav", 1.0));
        // What a playlist or list would have the encoder read: a file the
        // user never listed.
        ASSERT_TRUE(MakeTone(s_media + "/private.wav", 1.0));
        s_mp3 = s_media + "/tone.mp3";
        ASSERT_EQ(RunTool(GetEncoderPath(), {"-hide_banner", "-nostdin", "-y", "-i",
                                             s_media + "/tone.wav", s_mp3}),
                  0);
    }
    inline static QString s_media;
    inline static QString s_mp3;
};

TEST_F(HostileInputsTest, EachListedFileIsReadAsTheAudioItIsOrNotAtAll) {
    const QString privateFile = s_media + "/private.wav";
    QByteArray noise(150000, '\0');
    std::mt19937 generator(20240611);
    for (char& b : noise)
        b = static_cast<char>(generator() & 0xff);
    struct Case {
        const char* what;
        QString name;
        RowStatus status;
        bool output; // an output of this name appears
    };
    const std::vector<Case> cases{
        {"an HLS playlist named .mp3", "playlist.mp3", kNotAnAudioContainer, false},
        {"an ffconcat list named .mp3", "list.mp3", kNotAnAudioContainer, false},
        {"a name like an option", "-rf.mp3", kCompleted, true},
        {"a name like the concat protocol", "concat:a|b.mp3", kCompleted, true},
        {"a pipe", "fifo.mp3", kCannotConvert, false},
        {"a link to a device", "zero.mp3", kCannotConvert, false},
        {"no bytes", "empty.mp3", RowStatus::error("Invalid argument"), false},
        {"random bytes", "noise.mp3", RowStatus::error("DURATION_UNKNOWN"), false},
    };
    ASSERT_TRUE(WriteTestFile(in + "/playlist.mp3", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n"
                                                    "#EXTINF:1.0,\n" +
                                                        privateFile.toUtf8() +
                                                        "\n#EXTINF:1.0,\n"
                                                        "http://127.0.0.1:9/x.mp3\n"
                                                        "#EXT-X-ENDLIST\n"));
    ASSERT_TRUE(WriteTestFile(in + "/list.mp3", "ffconcat version 1.0\nfile '" +
                                                    privateFile.toUtf8() + "'\n"));
    copyIn(s_mp3, "-rf.mp3");
    copyIn(s_mp3, "concat:a|b.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(in + "/fifo.mp3").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", in + "/zero.mp3"));
    ASSERT_TRUE(WriteTestFile(in + "/empty.mp3", {}));
    ASSERT_TRUE(WriteTestFile(in + "/noise.mp3", noise));

    options.formatIndex = 1; // WAV: the output's length shows what was read
    for (const Case& c : cases)
        rows.add(in + "/" + c.name);
    run();
    ASSERT_EQ(rows.rows.size(), cases.size());
    QStringList expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(rows.rows[i].status, c.status) << c.what;
        if (c.output)
            expected << QString(c.name).replace(".mp3", ".wav");
    }
    expected.sort();
    EXPECT_EQ(Entries(out), expected);
    // Only the listed audio: a second long, not the private file as well.
    for (const QString& name : expected)
        EXPECT_NEAR(DurationSeconds(out + "/" + name), 1.05, 0.1) << name.toStdString();
}

// Every pass reads its input through the same options.
TEST(InputArguments, OnlyLocalFilesInAudioContainers) {
    const QStringList words = InputArguments("/m/a.mp3");
    EXPECT_EQ(words, QStringList({"-protocol_whitelist", "file", "-format_whitelist",
                                  AllowedInputFormats(), "-i", "/m/a.mp3"}));
    const QStringList formats = AllowedInputFormats().split(',');
    for (const char* never : {"hls", "concat", "image2", "lavfi", "sdp", "rtp", "tty", "dash"})
        EXPECT_FALSE(formats.contains(never)) << never;
}

} // namespace

#include "platform/SoundPlayer.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Players are looked up on PATH; these tests put fake players there so that
// what is started, and how it ends, is known. No sound is ever made.
class FakePlayers : public ::testing::Test {
protected:
    void SetUp() override {
        savedPath = qgetenv("PATH");
        wav = MakeTestFolder("sounds") + "/done -x 'quoted'.wav";
        ASSERT_TRUE(MakeTone(wav, 0.2));
        folder = MakeTestFolder("players");
        qputenv("PATH", QFile::encodeName(folder));
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    void addPlayer(const QString& name, const QByteArray& script) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nPATH=/usr/bin:/bin\n" + script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString readArgs(const QString& name) {
        QFile file(folder + "/" + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString folder;
    QString wav;
    QByteArray savedPath;
};

} // namespace

TEST(WavLengthMs, ReadsTheLengthFromTheHeader) {
    const QString folder = MakeTestFolder("wavlength");
    struct Case {
        double seconds;
        int channels;
        int rate;
    };
    for (const Case c : {Case{1.5, 2, 44100}, Case{0.25, 1, 8000}, Case{3.0, 6, 48000}}) {
        const QString wav = folder + QString("/tone-%1.wav").arg(c.channels);
        ASSERT_TRUE(MakeTone(wav, c.seconds, c.channels, c.rate));
        EXPECT_NEAR(platform::WavLengthMs(wav), c.seconds * 1000, 2) << wav.toStdString();
    }
}

TEST(WavLengthMs, UnknownForMissingOrForeignFiles) {
    const QString folder = MakeTestFolder("wavforeign");
    const QString mp3 = folder + "/tone.mp3";
    ASSERT_TRUE(MakeTone(mp3, 0.5));
    QFile text(folder + "/text.wav");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("RIFF....WAVE and then nothing useful");
    text.close();

    EXPECT_EQ(platform::WavLengthMs(folder + "/missing.wav"), -1);
    EXPECT_EQ(platform::WavLengthMs(mp3), -1);
    EXPECT_EQ(platform::WavLengthMs(text.fileName()), -1);
}

TEST(PlaySoundSync, MissingFileIsNotPlayed) {
    EXPECT_FALSE(platform::PlaySoundSync(TestHome() + "/no-such-sound.wav"));
    EXPECT_FALSE(platform::PlaySoundSync(QString()));
}

TEST_F(FakePlayers, NoPlayerInstalledPlaysNothing) {
    // PATH holds only the empty stand-in folder.
    EXPECT_FALSE(platform::PlaySoundSync(wav));
}

TEST_F(FakePlayers, WithoutAnAudioDeviceEveryPlayerIsTriedAndNothingPlays) {
    // Each fails at once the way it does on a machine with no sound server
    // or device; each records its turn so the order is visible.
    const std::pair<const char*, QByteArray> players[] = {
        {"paplay", "echo 'Connection failure: Connection refused' >&2\nexit 1\n"},
        {"pw-play", "echo 'pw-play: error: can not connect' >&2\nexit 1\n"},
        {"aplay", "echo 'aplay: main:831: audio open error: No such file or directory' >&2\n"
                  "exit 1\n"},
    };
    for (const auto& [name, failure] : players)
        addPlayer(name, "echo " + QByteArray(name) + " >> \"${0%/*}/tried\"\n" + failure);
    EXPECT_FALSE(platform::PlaySoundSync(wav));
    EXPECT_EQ(readArgs("tried"), "paplay\npw-play\naplay\n");
}

TEST_F(FakePlayers, PassesThePathAsOneArgumentAndReportsSuccess) {
    addPlayer("paplay", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.args\"\n");
    EXPECT_TRUE(platform::PlaySoundSync(wav));
    EXPECT_EQ(readArgs("paplay.args"), "[--][" + wav + "]");
}

TEST_F(FakePlayers, FailingPlayerHandsOverToTheNext) {
    addPlayer("paplay", "exit 1\n");
    addPlayer("aplay", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.args\"\n");
    EXPECT_TRUE(platform::PlaySoundSync(wav));
    EXPECT_EQ(readArgs("aplay.args"), "[-q][--][" + wav + "]");
}

TEST_F(FakePlayers, PlayerThatNeverEndsIsCutOff) {
    addPlayer("paplay", "exec sleep 1000\n");
    addPlayer("aplay", "touch \"$0.started\"\n");
    EXPECT_FALSE(platform::PlaySoundSync(wav));
    // Cut off means the sound was already heard: no second player repeats it.
    EXPECT_FALSE(QFile::exists(folder + "/aplay.started"));
}

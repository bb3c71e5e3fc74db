#include "platform/SoundPlayer.h"

#include "TestEnvironment.h"
#include "WaitUntil.h"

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

// Whether the player whose shell wrote its process id into `pidFile` still
// runs (a zombie no longer counts: its parent has not reaped it yet).
bool PlayerRuns(const QString& pidFile) {
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pid = file.readAll().trimmed();
    QFile status("/proc/" + QString::fromLatin1(pid) + "/stat");
    if (pid.isEmpty() || !status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = status.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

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

// Plays the file and handles events until the player says it has ended;
// false when it did not play (or did not end within a minute).
bool PlayToEnd(platform::SoundPlayer& player, const QString& wav) {
    bool ended = false;
    bool played = false;
    QObject::connect(
        &player, &platform::SoundPlayer::ended, &player,
        [&](bool ok) {
            ended = true;
            played = ok;
        },
        Qt::SingleShotConnection);
    player.play(wav);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_FALSE(ended) << "ended() came from inside play()";
    EXPECT_TRUE(WaitUntil([&] { return ended; }, 60000));
    EXPECT_FALSE(player.isPlaying());
    return played;
}

TEST(SoundPlayer, MissingFileIsNotPlayed) {
    platform::SoundPlayer player;
    EXPECT_FALSE(PlayToEnd(player, TestHome() + "/no-such-sound.wav"));
    EXPECT_FALSE(PlayToEnd(player, QString()));
}

TEST_F(FakePlayers, NoPlayerInstalledPlaysNothing) {
    // PATH holds only the empty stand-in folder.
    platform::SoundPlayer player;
    EXPECT_FALSE(PlayToEnd(player, wav));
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
    platform::SoundPlayer player;
    EXPECT_FALSE(PlayToEnd(player, wav));
    EXPECT_EQ(readArgs("tried"), "paplay\npw-play\naplay\n");
}

TEST_F(FakePlayers, PassesThePathAsOneArgumentAndReportsSuccess) {
    addPlayer("paplay", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.args\"\n");
    platform::SoundPlayer player;
    EXPECT_TRUE(PlayToEnd(player, wav));
    EXPECT_EQ(readArgs("paplay.args"), "[--][" + wav + "]");
}

TEST_F(FakePlayers, FailingPlayerHandsOverToTheNext) {
    addPlayer("paplay", "exit 1\n");
    addPlayer("aplay", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.args\"\n");
    platform::SoundPlayer player;
    EXPECT_TRUE(PlayToEnd(player, wav));
    EXPECT_EQ(readArgs("aplay.args"), "[-q][--][" + wav + "]");
}

TEST_F(FakePlayers, PlayerThatNeverEndsIsCutOff) {
    addPlayer("paplay", "echo $$ > \"$0.pid\"\nexec sleep 1000\n");
    addPlayer("aplay", "touch \"$0.started\"\n");
    platform::SoundPlayer player;
    EXPECT_FALSE(PlayToEnd(player, wav));
    // Cut off means the sound was already heard: no second player repeats it.
    EXPECT_FALSE(QFile::exists(folder + "/aplay.started"));
    EXPECT_FALSE(PlayerRuns(folder + "/paplay.pid"));
}

// The player is a child of the SoundPlayer: a second sound, or the
// SoundPlayer going away, ends the player process instead of leaving it
// behind, and the sound cut off for another says nothing of its end.
TEST_F(FakePlayers, NextSoundAndDestructionEndThePlayer) {
    addPlayer("paplay", "echo $$ > \"$0.pid\"\nexec sleep 1000\n");
    {
        platform::SoundPlayer player;
        bool played = true;
        int ends = 0;
        QObject::connect(&player, &platform::SoundPlayer::ended, [&](bool ok) {
            ++ends;
            played = ok;
        });
        player.play(wav);
        ASSERT_TRUE(WaitUntil([&] { return PlayerRuns(folder + "/paplay.pid"); }));
        ASSERT_TRUE(QFile::rename(folder + "/paplay.pid", folder + "/first.pid"));
        player.play(TestHome() + "/no-such-sound.wav");
        EXPECT_FALSE(PlayerRuns(folder + "/first.pid"));
        ASSERT_TRUE(WaitUntil([&] { return ends > 0; }));
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(played);
    }
    QFile::remove(folder + "/paplay.pid");
    {
        platform::SoundPlayer player;
        player.play(wav);
        ASSERT_TRUE(WaitUntil([&] { return PlayerRuns(folder + "/paplay.pid"); }));
    }
    EXPECT_FALSE(PlayerRuns(folder + "/paplay.pid"));
}

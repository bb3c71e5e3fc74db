/*
 * Checks where the program's private temp folder and music folder land, and when the temp folder
 * is refused. The temp folder tests share one fixture, which works out the expected path under the
 * test home and clears it before and after each test, so each can plant its own folder, link or
 * owner there first. A refusal shows as an empty path. Tests that change environment variables put
 * the saved value back before comparing.
 */
#include "platform/UserFolders.h"
#include "platform/TempFolder.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PrivateTempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        expected = TestHome() + "/.cache/Loudmill/tmp";
        removeFolder();
    }
    void TearDown() override { removeFolder(); }

    // Mode 0700 comes first because a folder without owner access could not be listed and emptied.
    void removeFolder() {
        ::chmod(QFile::encodeName(expected).constData(), 0700);
        // Must precede the recursive removal, which would otherwise follow the link and empty its
        // target. On a real folder this call fails and leaves the work to the next line.
        QFile::remove(expected); // a link left by a test
        QDir(expected).removeRecursively();
    }

    // Uses lstat, so a link reports its own mode, not its target's. The mask drops the file type:
    // 040700 becomes 0700. A missing path gives 0.
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }

    QString expected;
};

} // namespace

TEST_F(PrivateTempFolderTest, IsCreatedUnderTheCacheHomeClosedToOthers) {
    ::umask(0); // even a careless umask must not open the folder
    const QString folder = platform::PrivateTempFolder();
    ::umask(022);
    EXPECT_EQ(folder, expected);
    EXPECT_EQ(modeOf(folder), 0700u);
    // Found again as it is on the next call.
    EXPECT_EQ(platform::PrivateTempFolder(), expected);
}

TEST_F(PrivateTempFolderTest, FollowsXdgCacheHome) {
    const QString otherCache = MakeTestFolder("other-cache");
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(otherCache));
    const QString folder = platform::PrivateTempFolder();
    qputenv("XDG_CACHE_HOME", saved);
    EXPECT_EQ(folder, otherCache + "/Loudmill/tmp");
}

TEST_F(PrivateTempFolderTest, RefusesAFolderOpenToOthers) {
    ASSERT_TRUE(QDir().mkpath(expected));
    ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0777), 0);
    EXPECT_EQ(platform::PrivateTempFolder(), QString());
}

TEST_F(PrivateTempFolderTest, RefusesALinkEvenToAPrivateFolder) {
    const QString target = MakeTestFolder("planted");
    // With the target already at 0700, the link itself is the only ground for refusal.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
    ASSERT_TRUE(QDir().mkpath(TestHome() + "/.cache/Loudmill"));
    ASSERT_TRUE(QFile::link(target, expected));
    EXPECT_EQ(platform::PrivateTempFolder(), QString());
}

TEST_F(PrivateTempFolderTest, OwnParentLeftGroupWritableIsClosedAgain) {
    const QString parent = TestHome() + "/.cache/Loudmill";
    ASSERT_TRUE(QDir().mkpath(parent));
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0775), 0);
    EXPECT_EQ(platform::PrivateTempFolder(), expected);
    // Only the group write bit goes: 0775 without 0020 is 0755.
    EXPECT_EQ(modeOf(parent), 0755u);
}

TEST_F(PrivateTempFolderTest, RefusesAFolderOwnedBySomeoneElse) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder away";
    ASSERT_TRUE(QDir().mkpath(expected));
    // Set before the owner changes, so ownership alone decides the result.
    ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(expected).constData(), 65534, 65534), 0);
    EXPECT_EQ(platform::PrivateTempFolder(), QString());
}

TEST(MusicFolder, TakesXdgMusicDirFromTheEnvironment) {
    EXPECT_EQ(platform::MusicFolder(), TestHome() + "/Music");
}

TEST(MusicFolder, ReadsUserDirsWhenTheVariableIsNotSet) {
    const QByteArray saved = qgetenv("XDG_MUSIC_DIR");
    qunsetenv("XDG_MUSIC_DIR");
    QFile dirs(TestHome() + "/.config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    dirs.close();
    QDir().mkpath(TestHome() + "/Tunes");

    const QString folder = platform::MusicFolder();
    dirs.remove();
    qputenv("XDG_MUSIC_DIR", saved);
    EXPECT_EQ(folder, TestHome() + "/Tunes");
}

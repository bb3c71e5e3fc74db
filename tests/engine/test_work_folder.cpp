// The working folder of a running program: private, its own, and gone with
// the program; folders of programs that died are cleared, living ones kept.

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "engine/outputs/WorkFolder.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deleted under the program (a temporary-folder clean-up): the next use
// makes it anew, clearing folders of ended programs on the way.
void DeleteWorkFolder() {
    QDir(WorkFolder()).removeRecursively();
}

QString MakeFolderOfAnotherProgram(const QString& name) {
    const QString folder = GetTempFolder() + name + "/";
    QDir().mkpath(folder);
    WriteTestFile(folder + "conversion_output1.txt", "left behind");
    WriteTestFile(folder + ".lock", "");
    return folder;
}

TEST(WorkFolder, PrivateAndOwnAndMadeAnewWhenDeleted) {
    const QString folder = WorkFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(folder, GetTempFolder() + QString("run-%1/").arg(QCoreApplication::applicationPid()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(WorkFolder(), folder); // the same for the program's whole life

    DeleteWorkFolder();
    ASSERT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(WorkFolder(), folder); // made anew when needed again
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(WorkFolder, FoldersOfEndedProgramsGoAndLivingOnesStay) {
    DeleteWorkFolder();
    const QString dead = MakeFolderOfAnotherProgram("run-999999991");
    const QString alive = MakeFolderOfAnotherProgram("run-999999992");
    const QString other = MakeFolderOfAnotherProgram("keep-me");
    // A living program holds its lock for as long as it runs.
    const int fd = ::open(QFile::encodeName(alive + ".lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    ASSERT_FALSE(WorkFolder().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(alive + "conversion_output1.txt"));
    EXPECT_TRUE(QFileInfo::exists(other + "conversion_output1.txt"));
    ::close(fd);
}

TEST(WorkFolder, NoneWithoutAPrivateTemporaryFolder) {
    DeleteWorkFolder();
    const QString temp = GetTempFolder();
    ASSERT_FALSE(temp.isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0777), 0);
    EXPECT_EQ(WorkFolder(), QString());
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0700), 0);
    EXPECT_FALSE(WorkFolder().isEmpty());
}

} // namespace

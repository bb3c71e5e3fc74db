/*
 * Checks file deletion, reading, sizing and folder lookup against real entries on disk, which the
 * small helpers create with chosen bytes, mode bits and links. The cases that rest on permission
 * bits skip under root, which those bits do not hold back. Where a test changes a folder's mode,
 * it puts it back before its expectations run, so later tests and clean-up can still use the
 * folder. The last test starts this same program again through a link and reads the folder it
 * prints, with an environment variable as the switch between the two runs.
 */
#include "platform/FileOperations.h"
#include "platform/Folders.h"

#include "TestEnvironment.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the path back so the call can be nested in another one; a failed write gives an empty path
// instead.
QString WriteFile(const QString& path, const QByteArray& bytes) {
    return WriteTestFile(path, bytes) ? path : QString();
}

// The ASSERT ends only this helper when chmod fails: the calling test is marked as failed but runs
// on.
void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// lstat looks at the entry itself, so a link whose target is gone still counts as existing. A
// check that follows links would call it missing and hide a link left behind.
bool EntryExists(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

// ---- ForceDeleteFile ---------------------------------------------------------

TEST(ForceDeleteFile, DeletesAReadOnlyFile) {
    const QString path = WriteFile(MakeTestFolder("fd-readonly") + "/locked.mp3", "data");
    // Mode 0444 takes away the owner's right to write the file, not the right to remove its entry
    // from the folder.
    SetMode(path, 0444);
    EXPECT_TRUE(ForceDeleteFile(path));
    EXPECT_FALSE(EntryExists(path));
}

// A path with no entry already is what the caller wants, so the result is true and no check is
// needed first.
TEST(ForceDeleteFile, NothingToDeleteIsSuccess) {
    EXPECT_TRUE(ForceDeleteFile(MakeTestFolder("fd-missing") + "/none.mp3"));
}

TEST(ForceDeleteFile, DeletesALinkButNotItsTarget) {
    const QString folder = MakeTestFolder("fd-link");
    const QString target = WriteFile(folder + "/target.mp3", "keep me");
    SetMode(target, 0444);
    ASSERT_TRUE(QFile::link(target, folder + "/link.mp3"));
    // gone.mp3 is never created, so this link can be deleted only by acting on the link itself.
    ASSERT_TRUE(QFile::link(folder + "/gone.mp3", folder + "/dangling.mp3"));

    EXPECT_TRUE(ForceDeleteFile(folder + "/link.mp3"));
    EXPECT_TRUE(ForceDeleteFile(folder + "/dangling.mp3"));
    EXPECT_FALSE(EntryExists(folder + "/link.mp3"));
    EXPECT_FALSE(EntryExists(folder + "/dangling.mp3"));
    EXPECT_TRUE(EntryExists(target));
    // chmod follows links, so this catches a delete that makes the target writable on its way to
    // removing the link.
    EXPECT_EQ(QFileInfo(target).permissions() & QFile::WriteOwner, 0);
}

TEST(ForceDeleteFile, LeavesAFolderAndSaysSo) {
    const QString folder = MakeTestFolder("fd-folder/sub");
    EXPECT_FALSE(ForceDeleteFile(folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ForceDeleteFile, FileInAReadOnlyFolderIsReportedAsKept) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may delete in a read-only folder";
    const QString folder = MakeTestFolder("fd-rofolder");
    const QString path = WriteFile(folder + "/kept.mp3", "data");
    // Removing an entry changes its folder, so 0555 on the folder blocks the delete although the
    // file itself is writable.
    SetMode(folder, 0555);
    const bool deleted = ForceDeleteFile(path);
    SetMode(folder, 0755);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(EntryExists(path));
}

// ---- ReadFileBytes -----------------------------------------------------------

TEST(ReadFileBytes, WholeFileByteForByte) {
    // Holds a CR LF pair, a NUL, a byte that is not valid UTF-8 and a lone CR at the end, so text
    // conversion or a stop at the NUL would show.
    static const char raw[] = "Duration: 00:00:01\r\n\0\xff time=1\r";
    // The explicit length of 30 bytes keeps the NUL inside and leaves out only the literal's own
    // terminator.
    const QByteArray bytes(raw, sizeof raw - 1);
    const QString path = WriteFile(MakeTestFolder("rfb") + "/log.txt", bytes);
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST(ReadFileBytes, EmptyForMissingOrEmptyFiles) {
    const QString folder = MakeTestFolder("rfb-empty");
    EXPECT_TRUE(ReadFileBytes(folder + "/missing.txt").isEmpty());
    EXPECT_TRUE(ReadFileBytes(WriteFile(folder + "/empty.txt", "")).isEmpty());
    EXPECT_TRUE(ReadFileBytes(QString()).isEmpty());
}

TEST(ReadFileBytes, ReadsWhatIsThereWhileAnotherWriterAppends) {
    const QString path = MakeTestFolder("rfb-growing") + "/log.txt";
    QFile writer(path);
    // Unbuffered puts each write into the file at once; with a buffer the reader could find
    // nothing while the writer is still open.
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    writer.write("first part\r");
    EXPECT_EQ(ReadFileBytes(path), "first part\r");
    writer.write("second\n");
    EXPECT_EQ(ReadFileBytes(path), "first part\rsecond\n");
}

// A missing file reads as empty, but one that exists and cannot be read throws, so callers can
// tell the two apart.
TEST(ReadFileBytes, ExistingButUnopenableThrows) {
    const QString folder = MakeTestFolder("rfb-folder");
    EXPECT_THROW(ReadFileBytes(folder), platform::Error);

    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    const QString path = WriteFile(folder + "/secret.txt", "x");
    SetMode(path, 0);
    try {
        ReadFileBytes(path);
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_TRUE(error.text().contains("Permission denied")) << error.what();
    }
}

// ---- FileSize ----------------------------------------------------------------

// A name is the name of one file: "*" and "?" are characters of it, never
// patterns that could give another file's size.
TEST(FileSize, SizeOfExactlyThatPath) {
    const QString folder = MakeTestFolder("size");
    WriteFile(folder + "/b.wav", QByteArray(20, 'b'));
    // a.wav and b.wav would both answer to "*.wav" and "?.wav" if those were taken as patterns;
    // the -1 expected for them shows they are not.
    WriteFile(folder + "/a.wav", QByteArray(10, 'a'));
    WriteFile(folder + "/take1.mp3", QByteArray(5000, '1'));
    WriteFile(folder + "/take?.mp3", QByteArray(10, '?'));
    WriteFile(folder + "/x[1].mp3", QByteArray(7, 'x'));
    WriteFile(folder + "/.hidden", QByteArray(3, 'h'));
    QDir(folder).mkdir("sub");
    ASSERT_TRUE(QFile::link(folder + "/b.wav", folder + "/link.wav"));

    // -1 means no such entry, which keeps 0 free for entries that exist, such as the folder.
    const std::pair<QString, qint64> cases[] = {
        {"/b.wav", 20},       {"/missing.wav", -1}, //
        {"/take?.mp3", 10},                         // its own size, not take1's
        {"/take1.mp3", 5000},                       //
        {"/*.wav", -1},                             // no file of that name
        {"/?.wav", -1},                             //
        {"/x[1].mp3", 7},                           //
        {"/.hidden", 3},                            //
        {"/link.wav", 20},                          // a link gives its target's size
        {"/sub", 0},                                // a folder has no size of its own
    };
    for (const auto& [name, size] : cases)
        EXPECT_EQ(FileSize(folder + name), size) << name.toStdString();
    EXPECT_EQ(FileSize(QString()), -1);
}

// ---- Folders -----------------------------------------------------------------

TEST(GetTempFolder, PrivateFolderWithOneTrailingSlash) {
    const QString folder = GetTempFolder();
    EXPECT_EQ(folder, TestHome() + "/.cache/Loudmill/tmp/");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A temporary folder with mode 0777, which every user may write to, is turned down, and the result
// is an empty string.
TEST(GetTempFolder, LoneSlashWhenTheFolderIsRefused) {
    const QString folder = TestHome() + "/.cache/Loudmill/tmp";
    QDir().mkpath(folder);
    SetMode(folder, 0777);
    const QString refused = GetTempFolder();
    // This folder lies in the test home, not in a folder of this test's own, so its private mode
    // must be back for other users of it.
    SetMode(folder, 0700);
    // Never a shared or system folder in its place.
    EXPECT_EQ(refused, QString());
}

TEST(GetMusicFolder, MusicFolderEndsWithSlash) {
    EXPECT_EQ(GetMusicFolder(), TestHome() + "/Music/");
}

TEST(GetAppFolder, IsThisProgramsFolder) {
    EXPECT_EQ(GetAppFolder(), QCoreApplication::applicationDirPath() + "/");
}

// Run by the test below through a launcher link: prints what this program
// finds as its folder.
TEST(GetAppFolder, Report) {
    if (qEnvironmentVariableIsEmpty("LOUDMILL_REPORT_APP_FOLDER"))
        GTEST_SKIP() << "only run through the launcher link";
    std::printf("APPFOLDER=%s\n", qPrintable(GetAppFolder()));
}

TEST(GetAppFolder, LauncherLinkResolvesToTheRealFolder) {
    const QString link = MakeTestFolder("launcher") + "/loudmill";
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), link));
    // The child process inherits this variable, which turns Report on there; it is unset
    // afterwards so Report still skips in this process.
    qputenv("LOUDMILL_REPORT_APP_FOLDER", "1");
    QString output;
    // The filter keeps the child to the one reporting test. Without it the child would reach this
    // test too and start yet another copy of itself.
    const int code = RunTool(link, {"--gtest_filter=GetAppFolder.Report"}, &output, 60000);
    qunsetenv("LOUDMILL_REPORT_APP_FOLDER");
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("APPFOLDER=" + QCoreApplication::applicationDirPath() + "/\n"))
        << output.toStdString();
}

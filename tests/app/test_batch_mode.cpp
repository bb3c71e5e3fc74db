// "loudmill --batch" as a script uses it: the real program, no display, real
// files; its lines, its exit codes, and Ctrl+C in the middle of a file.

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"
#include "util/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// exitCode stays -1 unless the program ended by itself in time. The tests expect 0, 1 or 2, so a
// crash, a timeout or a failed start cannot pass for a result.
struct Result {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// QT_QPA_PLATFORM goes too: an inherited one could name a platform that works without a display
// and hide a need for one.
QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    return env;
}

Result RunLoudmill(const QStringList& arguments) {
    QProcess program;
    program.setProcessEnvironment(WithoutDisplay());
    program.start(GetAppFolder() + "loudmill", arguments);
    Result result;
    // waitForFinished is also false when the program never started. Output is read only after a
    // normal exit, so errors is empty after a crash.
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = program.exitCode();
    result.lines =
        QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    result.errors = QString::fromUtf8(program.readAllStandardError());
    return result;
}

class BatchModeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_tone = MakeTestFolder("media") + "/tone.wav";
        ASSERT_TRUE(MakeTone(s_tone, 2.0));
    }
    void SetUp() override {
        const QString name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        in = MakeTestFolder("in-" + name);
        out = MakeTestFolder("out-" + name);
    }
    // QFile::copy neither creates folders nor overwrites, so the parent is made first and a name
    // can be used once per test. ASSERT cannot stand in a function that returns a value, hence
    // EXPECT.
    QString copyIn(const QString& relative) {
        const QString path = in + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(s_tone, path));
        return path;
    }
    static QString s_tone;
    QString in, out;
};
QString BatchModeTest::s_tone;

TEST_F(BatchModeTest, ConvertsAFolderTreeAndSaysSoPerFile) {
    const QString a = copyIn("a.wav");
    // An upper-case extension in a subfolder: it must be found while walking the tree, and its
    // output lands flat in the output folder as B.flac.
    const QString b = copyIn("sub/B.WAV");
    ASSERT_TRUE(WriteTestFile(in + "/notes.txt", "not audio"));
    const Result r = RunLoudmill(
        {"--batch", "--format", "flac", "--volume", "200", "--output", out, "--jobs", "2", in});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(r.lines.size(), 2) << r.lines.join('|').toStdString();
    // With two jobs either file may finish first, so the lines are searched rather than compared
    // in order.
    EXPECT_TRUE(r.lines.contains("Completed!\t" + a)) << r.lines.join('|').toStdString();
    EXPECT_TRUE(r.lines.contains("Completed!\t" + b)) << r.lines.join('|').toStdString();
    EXPECT_GT(QFileInfo(out + "/a.flac").size(), 0);
    EXPECT_GT(QFileInfo(out + "/B.flac").size(), 0);
    // The stored options are read, never written.
    QFile store(TestHome() + "/.config/Loudmill/registry.reg");
    if (store.open(QIODevice::ReadOnly))
        EXPECT_FALSE(store.readAll().contains('=')) << "a value was stored";
}

TEST_F(BatchModeTest, DamagedFilesFailOneLineEach) {
    const QString good = copyIn("good.wav");
    ASSERT_TRUE(WriteTestFile(in + "/broken.mp3", QByteArray(30000, 'x')));
    // One job keeps the lines in argument order, which lets them be checked by index.
    const Result r =
        RunLoudmill({"--batch", "--jobs", "1", "--output", out, good, in + "/broken.mp3"});
    // One failed file is enough for exit code 1, though the other was converted.
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.lines.size(), 2) << r.lines.join('|').toStdString();
    EXPECT_EQ(r.lines[0], "Completed!\t" + good);
    EXPECT_TRUE(r.lines[1].startsWith("Error: ")) << r.lines[1].toStdString();
    EXPECT_TRUE(r.lines[1].endsWith("\t" + in + "/broken.mp3"));
}

TEST_F(BatchModeTest, UsageErrorsNameTheBadArgument) {
    const QString file = copyIn("x.wav");
    // named is the text that standard error must contain for these arguments.
    const struct {
        QStringList arguments;
        const char* named;
    } cases[] = {
        {{"--batch", "--format", "mp4", file}, "--format"},
        {{"--batch", "--volume", "175", file}, "--volume"},
        {{"--batch", "--bitrate", "loud", file}, "--bitrate"},
        {{"--batch", "--jobs", "9", file}, "--jobs"},
        {{"--batch", "--output", out, "--same-folder", file}, "--same-folder"},
        {{"--batch", "--no-such-thing", file}, "no-such-thing"},
        {{"--batch", in + "/missing.wav"}, "missing.wav"},
        {{"--batch"}, "PATH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Result r = RunLoudmill(c.arguments);
        // 2 means the command line was refused, as opposed to 1 for a file that failed or was
        // stopped.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.errors.contains(c.named)) << r.errors.toStdString();
        EXPECT_TRUE(r.lines.isEmpty());
    }
}

TEST_F(BatchModeTest, HelpAndVersionNeedNoDisplay) {
    Result r = RunLoudmill({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.lines.join('\n').contains("--batch"));
    r = RunLoudmill({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // value(0) gives an empty string when there are no lines, so a silent program fails the check
    // instead of tripping an index assertion.
    EXPECT_TRUE(r.lines.value(0).startsWith("Loudmill ")) << r.lines.value(0).toStdString();
}

// Ctrl+C stops like Stop: the running file ends "Stopped", its source is
// untouched and no partial output is left.
TEST_F(BatchModeTest, InterruptStopsWithoutLeavingAnything) {
    const QString longFile = in + "/long.wav";
    // Five minutes of sound, so that encoding is still under way when the signal arrives.
    ASSERT_TRUE(MakeTone(longFile, 300.0));
    const QByteArray hash = Sha1Of(longFile);
    QProcess program;
    program.setProcessEnvironment(WithoutDisplay());
    program.start(GetAppFolder() + "loudmill", {"--batch", "--output", out, longFile});
    // Before the start processId() is 0, and kill with 0 would signal this test's own process
    // group.
    ASSERT_TRUE(program.waitForStarted());
    // Until its encoder is writing.
    WaitUntil([&] { return !QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty(); });
    ::kill(pid_t(program.processId()), SIGINT);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()).trimmed(), "Stopped\t" + longFile);
    EXPECT_EQ(Sha1Of(longFile), hash);
    // Hidden files are listed too, or a leftover whose name starts with a dot would go unseen.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace

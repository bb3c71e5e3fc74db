// The window program ended from outside: SIGTERM (a kill, the session's
// end), SIGINT and SIGHUP close it as its close button does, so that nothing
// it made outlives it: no encoder, no partial output, no working folder, no
// socket. A signal ignored at start stays ignored.

#include "BatchProgram.h"
#include "QStringPrinter.h"
#include "WaitUntil.h"
#include "gui/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// The window program (or its driver) on the offscreen platform, in this
// test's environment.
void StartWindow(QProcess& program, const QString& executable, const QStringList& arguments) {
    program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(executable, arguments);
}

class WindowSignalsTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(SingleInstance::DefaultServerName()); }
};

// The real program, open with nothing to do: each signal closes it with 0,
// and its socket goes with it.
TEST_F(WindowSignalsTest, SignalsCloseTheWindowProgram) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess program;
        StartWindow(program, LoudmillPath(), {});
        ASSERT_TRUE(program.waitForStarted());
        const QString socket = SingleInstance::DefaultServerName();
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(socket); }, 30000));
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(socket));
    }
}

// SIGTERM in the middle of a conversion: the encoder is stopped, and the
// partial output, the working folder and the socket are gone when the
// program has ended, not at the next start.
TEST_F(WindowSignalsTest, TermDuringARunLeavesNothing) {
    const QString source = MakeTestFolder("media") + "/long.wav";
    ASSERT_TRUE(MakeTone(source, 400.0));
    const QString out = MakeTestFolder("out");
    QProcess driver;
    StartWindow(driver, GetAppFolder() + "window_driver", {out + "/", source});
    ASSERT_TRUE(driver.waitForStarted());
    const pid_t pid = pid_t(driver.processId());
    QList<pid_t> encoders;
    // The encoder is writing: its partial output has bytes in it.
    ASSERT_TRUE(WaitUntil(
        [&] {
            encoders = EncodersOf(pid);
            const QStringList files = FilesUnder(out);
            return !encoders.isEmpty() && files.size() == 1 &&
                   QFileInfo(out + "/" + files[0]).size() > 0;
        },
        60000))
        << FilesUnder(out).join(' ');
    ASSERT_FALSE(WorkFoldersLeft().isEmpty());
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(driver.waitForFinished(30000));
    EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver.exitCode(), 0);
    for (const pid_t encoder : encoders)
        EXPECT_FALSE(StillRunning(encoder)) << encoder;
    EXPECT_EQ(FilesUnder(out), QStringList());
    EXPECT_EQ(WorkFoldersLeft(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::DefaultServerName()));
}

// Started with SIGHUP ignored (nohup): a closed terminal leaves the window
// open.
TEST_F(WindowSignalsTest, IgnoredHangUpLeavesItOpen) {
    QProcess program;
    StartWindow(program, "env", {"--ignore-signal=HUP", LoudmillPath()});
    ASSERT_TRUE(program.waitForStarted());
    const QString socket = SingleInstance::DefaultServerName();
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(socket); }, 30000));
    ::kill(pid_t(program.processId()), SIGHUP);
    EXPECT_FALSE(program.waitForFinished(1000));
    EXPECT_EQ(program.state(), QProcess::Running);
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(socket));
}

} // namespace

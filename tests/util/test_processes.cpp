/*
 * Starts real sleep processes and checks which of them end when killed by path or by process id,
 * and that a shutdown request is counted by the test environment. A copy of the sleep program in a
 * test folder gives the path tests a file of their own, so a process started from the system's
 * program can serve as the one that must survive. StartedProcesses owns what was started and
 * cleans up when a test leaves its scope.
 */
#include "util/PowerOff.h"
#include "util/ProcessEnd.h"

#include "TestEnvironment.h"
#include "platform/Error.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// Every process a test starts is ended by the test itself in the end, also
// when an expectation fails on the way.
class StartedProcesses {
public:
    ~StartedProcesses() {
        for (auto& p : m_processes) {
            p->kill();
            p->waitForFinished(10000);
        }
    }
    // The argument makes sleep run for 1000 seconds, so an early end comes from a kill. The
    // returned pointer stays owned by the list and remains valid when the list grows, because only
    // the owning pointers move; it is null if the program did not start.
    QProcess* start(const QString& program) {
        auto p = std::make_unique<QProcess>();
        p->start(program, {"1000"});
        if (!p->waitForStarted())
            return nullptr;
        m_processes.push_back(std::move(p));
        return m_processes.back().get();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

QString CopyOfSleep(const QString& folderName) {
    const QString copy = MakeTestFolder(folderName) + "/sleeper";
    if (!QFile::copy("/bin/sleep", copy))
        return QString();
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return copy;
}

// Qt reports death by a signal as CrashExit, so a process that ran to its normal end does not
// count.
bool EndedByKill(QProcess* p) {
    return p->waitForFinished(10000) && p->exitStatus() == QProcess::CrashExit;
}

QString UpperAscii(QString text) {
    for (QChar& c : text)
        if (c >= 'a' && c <= 'z')
            c = QChar(c.unicode() - 32);
    return text;
}

} // namespace

TEST(KillProcessByPath, EndsEveryProcessOfThatFileAndNoOther) {
    const QString copy = CopyOfSleep("kill-by-path");
    ASSERT_FALSE(copy.isEmpty());
    StartedProcesses started;
    QProcess* fromCopy1 = started.start(copy);
    QProcess* fromCopy2 = started.start(copy);
    QProcess* fromSystem = started.start("/bin/sleep");
    ASSERT_TRUE(fromCopy1 && fromCopy2 && fromSystem);

    // Written in other letter case: ASCII letters are compared folded.
    KillProcessByPath(UpperAscii(copy));

    EXPECT_TRUE(EndedByKill(fromCopy1));
    EXPECT_TRUE(EndedByKill(fromCopy2));
    EXPECT_EQ(fromSystem->state(), QProcess::Running);
}

TEST(KillProcessByPath, ProcessOfADeletedFileIsLeftAlone) {
    // What runs is no longer the file at that path; ending it is left to
    // whoever replaced the file.
    const QString copy = CopyOfSleep("kill-deleted");
    ASSERT_FALSE(copy.isEmpty());
    StartedProcesses started;
    QProcess* p = started.start(copy);
    ASSERT_TRUE(p);
    ASSERT_TRUE(QFile::remove(copy));
    KillProcessByPath(copy);
    EXPECT_EQ(p->state(), QProcess::Running);
}

TEST(KillProcessByPath, NoMatchDoesNothing) {
    EXPECT_NO_THROW(KillProcessByPath(TestHome() + "/no-such-program"));
    EXPECT_NO_THROW(KillProcessByPath(QString()));
}

TEST(KillProcess, EndsAProcessAndSaysFalseForAMissingOne) {
    StartedProcesses started;
    QProcess* p = started.start("/bin/sleep");
    ASSERT_TRUE(p);
    EXPECT_TRUE(KillProcess(static_cast<pid_t>(p->processId())));
    EXPECT_TRUE(EndedByKill(p));
    EXPECT_FALSE(KillProcess(UnusedPid()));
}

TEST(KillProcess, RefusalThrowsWithTheSystemMessage) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may end any process";
    try {
        // Process 1 belongs to root, so the system refuses the signal to an ordinary user. The
        // failure on the next line is reached only if no exception was thrown.
        KillProcess(1);
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.text(), "Operation not permitted");
    }
}

TEST(ShutdownWindows, PowerOffGoesToTheInstalledPowerOff) {
    // The count is kept outside the test, so it must start from zero for the 1 below to mean this
    // request.
    ResetPowerOffRequests();
    EXPECT_TRUE(ShutdownWindows());
    EXPECT_EQ(PowerOffRequests(), 1);
}

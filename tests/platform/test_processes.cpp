#include "platform/Processes.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

using platform::TerminateResult;

TEST(ListProcesses, ShowsOwnProcessWithItsExecutable) {
    const QList<platform::ProcessEntry> processes = platform::ListProcesses();
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const auto& p) { return p.pid == ::getpid(); });
    ASSERT_NE(self, processes.end());
    EXPECT_EQ(self->executable, QCoreApplication::applicationFilePath());
}

TEST(TerminateProcess, EndsARunningChild) {
    QProcess child;
    child.start("/bin/sleep", {"1000"});
    ASSERT_TRUE(child.waitForStarted());

    EXPECT_EQ(platform::TerminateProcess(static_cast<pid_t>(child.processId())),
              TerminateResult::Terminated);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

TEST(TerminateProcess, MissingProcessCannotBeOpened) {
    QString message = "untouched";
    EXPECT_EQ(platform::TerminateProcess(UnusedPid(), &message), TerminateResult::CannotOpen);
    EXPECT_EQ(message, "untouched");
}

TEST(TerminateProcess, RefusalCarriesTheSystemMessage) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may end any process";
    // init belongs to root: an ordinary user is refused.
    QString message;
    EXPECT_EQ(platform::TerminateProcess(1, &message), TerminateResult::Refused);
    EXPECT_EQ(message, "Operation not permitted");
}

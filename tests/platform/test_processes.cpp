// The process list the run tests rely on to say "no encoder is left": it
// must see a process and its executable, or those checks would pass blind.

#include "ProcessList.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(ListProcesses, ShowsOwnProcessWithItsExecutable) {
    const QList<ProcessEntry> processes = ListProcesses();
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const auto& p) { return p.pid == ::getpid(); });
    ASSERT_NE(self, processes.end());
    EXPECT_EQ(self->executable, QCoreApplication::applicationFilePath());
}

TEST(ListProcesses, ShowsAChildWhileItRunsAndNotAfter) {
    QProcess child;
    child.start("/bin/sleep", {"1000"});
    ASSERT_TRUE(child.waitForStarted());
    const auto listed = [&child] {
        for (const ProcessEntry& p : ListProcesses())
            if (p.pid == pid_t(child.processId()) &&
                p.executable == QFileInfo("/bin/sleep").canonicalFilePath())
                return true;
        return false;
    };
    const bool whileRunning = listed();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_TRUE(whileRunning);
    EXPECT_FALSE(listed());
}

#pragma once

#include <QList>
#include <QString>
#include <sys/types.h>

namespace platform {

struct ProcessEntry {
    pid_t pid = 0;
    QString executable; // target of /proc/<pid>/exe; empty when unreadable
};

// Running processes whose executable this user may read (others' processes
// are listed with an empty executable, or not at all).
QList<ProcessEntry> ListProcesses();

enum class TerminateResult { Terminated, CannotOpen, Refused };

// Ends the process with SIGKILL. CannotOpen when it no longer exists;
// Refused (with the system's message) when the system refuses.
TerminateResult TerminateProcess(pid_t pid, QString* systemMessage = nullptr);

} // namespace platform

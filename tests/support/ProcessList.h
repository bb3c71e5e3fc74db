#pragma once

// The processes running on this machine, for tests that check that no
// encoder outlives its run. The program itself never looks at other
// processes: each job ends only the process it started.

#include <QList>
#include <QString>
#include <sys/types.h>

struct ProcessEntry {
    pid_t pid = 0;
    QString executable; // target of /proc/<pid>/exe; empty when unreadable
};

// Running processes whose executable this user may read (others' processes
// are listed with an empty executable, or not at all).
QList<ProcessEntry> ListProcesses();

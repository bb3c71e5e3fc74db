#pragma once

// Ending other processes.

#include <QString>
#include <sys/types.h>

// Ends the process. False when it cannot be opened (gone); throws
// platform::Error with the system's message when the end is refused.
bool KillProcess(pid_t pid);

// Ends every running process whose executable is `executablePath`
// (compared with ASCII letters folded to upper case).
void KillProcessByPath(const QString& executablePath);

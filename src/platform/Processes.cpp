#include "platform/Processes.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {

QList<ProcessEntry> ListProcesses() {
    QList<ProcessEntry> result;
    const QStringList names =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool isNumber = false;
        const long pid = name.toLong(&isNumber);
        if (!isNumber || pid <= 0)
            continue;
        ProcessEntry entry;
        entry.pid = static_cast<pid_t>(pid);
        // Unreadable for other users' processes and for zombies: left empty,
        // so that such a process can never match a path.
        entry.executable = QFile::symLinkTarget(QStringLiteral("/proc/") + name + "/exe");
        result.append(entry);
    }
    return result;
}

TerminateResult TerminateProcess(pid_t pid, QString* systemMessage) {
    // kill() with 0 or a negative number signals whole process groups, or every
    // process there is: never what a caller holding a "process id" meant.
    if (pid <= 0)
        return TerminateResult::CannotOpen;
    if (::kill(pid, SIGKILL) == 0)
        return TerminateResult::Terminated;
    const int error = errno;
    if (error == ESRCH)
        return TerminateResult::CannotOpen;
    if (systemMessage)
        *systemMessage = QString::fromLocal8Bit(std::strerror(error));
    return TerminateResult::Refused;
}

} // namespace platform

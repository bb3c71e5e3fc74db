#include "platform/Processes.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <climits>
#include <unistd.h>

namespace platform {

QList<ProcessEntry> ListProcesses() {
    // Plain readdir/readlink: this runs before every file of a batch, and a
    // desktop has hundreds of processes.
    QList<ProcessEntry> result;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return result;
    char link[64];
    char target[PATH_MAX];
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || !end || *end != '\0')
            continue;
        ProcessEntry process;
        process.pid = static_cast<pid_t>(pid);
        // Unreadable for other users' processes and for zombies: left empty,
        // so that such a process can never match a path.
        std::snprintf(link, sizeof link, "/proc/%ld/exe", pid);
        const ssize_t length = ::readlink(link, target, sizeof target);
        if (length > 0 && length < ssize_t(sizeof target))
            process.executable = QFile::decodeName(QByteArray(target, int(length)));
        result.append(process);
    }
    ::closedir(proc);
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

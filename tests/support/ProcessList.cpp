#include "ProcessList.h"

#include <QFile>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

QList<ProcessEntry> ListProcesses() {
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

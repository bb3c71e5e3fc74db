#include "util/ProcessEnd.h"

#include "platform/Error.h"
#include "platform/Processes.h"
#include "util/Folders.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Only a-z are folded, as the process paths are compared byte-for-byte
// otherwise: "É" and "é" stay different.
QString upperAscii(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return result;
}

} // namespace

bool KillProcess(pid_t pid) {
    QString message;
    switch (platform::TerminateProcess(pid, &message)) {
    case platform::TerminateResult::Terminated:
        return true;
    case platform::TerminateResult::CannotOpen:
        return false;
    case platform::TerminateResult::Refused:
        break;
    }
    throw platform::Error(message);
}

void KillProcessByPath(const QString& executablePath) {
    if (executablePath.isEmpty())
        return;
    // The kernel reports the real path, so a folder reached through a link is
    // resolved here as well; the file itself is not: a link to some other
    // program must not make us end every process of that program.
    QStringList wanted{upperAscii(executablePath)};
    const QFileInfo info(executablePath);
    const QString realFolder = QFileInfo(info.path()).canonicalFilePath();
    if (!realFolder.isEmpty())
        wanted << upperAscii(WithDelimiter(realFolder) + info.fileName());

    // A process whose file has been deleted or replaced shows as
    // "<path> (deleted)" and is deliberately not matched: it was not started
    // from the file that is at the path now.
    const QList<platform::ProcessEntry> processes = platform::ListProcesses();
    for (const platform::ProcessEntry& process : processes) {
        if (!process.executable.isEmpty() && wanted.contains(upperAscii(process.executable)))
            KillProcess(process.pid);
    }
}

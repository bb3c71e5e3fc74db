#include "engine/outputs/WorkFolder.h"

#include "engine/outputs/OutputFiles.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("run-");
const QString kLockName = QStringLiteral(".lock");

struct State {
    QString folder;
    int lockFd = -1;
    ~State() { remove(); }
    void remove() {
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        if (lockFd >= 0)
            ::close(lockFd);
        folder.clear();
        lockFd = -1;
    }
};

State& TheState() {
    static State state;
    return state;
}

// Locks the folder's lock file; returns the open descriptor or -1.
int LockFolder(const QString& folder, bool create) {
    const QByteArray path = QFile::encodeName(folder + kLockName);
    const int fd =
        ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A folder whose lock nobody holds belongs to a program that has ended.
void RemoveFoldersOfEndedPrograms(const QString& temp) {
    const QStringList names =
        QDir(temp).entryList({kPrefix + '*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : names) {
        const QString folder = temp + name + '/';
        const int fd = LockFolder(folder, false);
        if (fd < 0)
            continue; // alive, or not ours to judge
        // The partial outputs it was writing lie in output folders; the
        // folder lists them.
        RemovePartialsListedIn(folder);
        QDir(folder).removeRecursively();
        ::close(fd);
    }
}

} // namespace

void CleanUpAfterEndedPrograms() {
    const QString temp = GetTempFolder();
    if (!temp.isEmpty())
        RemoveFoldersOfEndedPrograms(temp);
}

QString WorkFolder() {
    State& state = TheState();
    if (!state.folder.isEmpty() && QDir(state.folder).exists())
        return state.folder;
    state.remove();

    const QString temp = GetTempFolder();
    if (temp.isEmpty())
        return QString();
    RemoveFoldersOfEndedPrograms(temp);

    // Made and locked under a name the clean-up above never looks at, then
    // renamed: another program can never see it unlocked.
    const QString name = kPrefix + QString::number(QCoreApplication::applicationPid());
    const QString making = temp + '.' + name + ".new/";
    const QString folder = temp + name + '/';
    QDir(making).removeRecursively();
    if (::mkdir(QFile::encodeName(making).constData(), 0700) != 0)
        return QString();
    const int fd = LockFolder(making, true);
    if (fd < 0 || ::rename(QFile::encodeName(making.chopped(1)).constData(),
                           QFile::encodeName(folder.chopped(1)).constData()) != 0) {
        if (fd >= 0)
            ::close(fd);
        QDir(making).removeRecursively();
        return QString();
    }
    state.folder = folder;
    state.lockFd = fd;
    return folder;
}

#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A folder we may trust with files that are later read back or deleted: a real
// folder (not a link), ours, and closed to everyone else.
bool isPrivateFolder(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The folder above ours holds only our own things, but whoever can write to it
// could swap our folder out from under us. One of ours left group-writable
// (a umask of 002) is closed again rather than refused.
bool isSafeParent(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 022) == 0)
        return true;
    return ::chmod(path.constData(), st.st_mode & 07755) == 0;
}

QString cacheHome() {
    // The XDG rules: a relative value is invalid and is ignored.
    const QString fromEnvironment = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return QString();
    return QDir::cleanPath(home + QStringLiteral("/.cache"));
}

// A private folder of ours under the cache home's "Loudmill" folder, made
// when missing.
QString privateCacheFolder(const QString& name) {
    const QString base = cacheHome();
    if (base.isEmpty())
        return QString();
    const QString parent = base + QStringLiteral("/Loudmill");
    const QString folder = parent + '/' + name;
    const QByteArray parentBytes = QFile::encodeName(parent);
    const QByteArray folderBytes = QFile::encodeName(folder);

    // The cache home is shared with other programs; XDG asks for 0700 when we
    // are the ones to create it.
    if (!QFileInfo::exists(base)) {
        QDir().mkpath(QFileInfo(base).path());
        ::mkdir(QFile::encodeName(base).constData(), 0700);
    }
    if (::mkdir(parentBytes.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    if (::mkdir(folderBytes.constData(), 0700) != 0 && errno != EEXIST)
        return QString();

    if (!isSafeParent(parentBytes) || !isPrivateFolder(folderBytes))
        return QString();
    return folder;
}

} // namespace

QString PrivateTempFolder() {
    return privateCacheFolder(QStringLiteral("tmp"));
}

QString PrivateMeasurementFolder() {
    return privateCacheFolder(QStringLiteral("measurements"));
}

QString PrivateRuntimeFolder() {
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        const QString folder = QDir::cleanPath(runtime);
        if (isPrivateFolder(QFile::encodeName(folder)))
            return folder;
    }
    return privateCacheFolder(QStringLiteral("run"));
}

} // namespace platform

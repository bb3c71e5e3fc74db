#include "platform/FileOperations.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

qint64 entrySize(const QFileInfo& info) {
    // A folder has no size of its own to report; listings show 0 for it.
    return info.isDir() ? 0 : info.size();
}

} // namespace

bool ForceDeleteFile(const QString& path) {
    if (path.isEmpty())
        return true;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    // A link is deleted itself; its target's mode is none of our business.
    // Folders are not files: they stay, and the answer is false.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        ::chmod(name.constData(), (st.st_mode & 07777) | S_IWUSR);
    if (!S_ISDIR(st.st_mode))
        ::unlink(name.constData());
    return ::lstat(name.constData(), &st) != 0 && errno == ENOENT;
}

QByteArray ReadFileBytes(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return QByteArray();

    // Non-blocking so that a pipe put where a log was expected cannot hang us.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const int openError = errno;
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = fd < 0 ? openError : (S_ISDIR(st.st_mode) ? EISDIR : errno);
        if (fd >= 0)
            ::close(fd);
        throw platform::Error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, systemMessage(error)));
    }

    // The writer goes on appending: the size taken here is what is read.
    QByteArray bytes;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    return bytes;
}

qint64 FileSize(const QString& path) {
    if (path.isEmpty())
        return -1;
    const QFileInfo info(path);
    return info.exists() ? entrySize(info) : -1;
}

QString FileNameWithoutExt(const QString& path) {
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

std::optional<QPair<quint64, quint64>> FileId(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return QPair<quint64, quint64>(st.st_dev, st.st_ino);
}

bool SameFile(const QString& a, const QString& b) {
    const auto ia = FileId(a);
    return ia && ia == FileId(b);
}

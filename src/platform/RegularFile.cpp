/*
 * Reads a file through a single descriptor: open, check type and size, then collect blocks until
 * end of file. Each failure after the open closes the descriptor first, and `out` is written only
 * on success.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileRead ReadRegularFile(const QString& path, QByteArray* out, bool followLink, qint64 maxSize) {
    const QByteArray native = QFile::encodeName(path);
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!followLink)
        flags |= O_NOFOLLOW;
    const int fd = ::open(native.constData(), flags);
    if (fd < 0)
        return errno == ENOENT ? FileRead::Missing : FileRead::Unusable;
    // Checking the open descriptor, not the path, ensures that the file examined is the one read.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (maxSize >= 0 && st.st_size > maxSize)) {
        ::close(fd);
        return FileRead::Unusable;
    }
    QByteArray data;
    data.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The limit is tested again because the file may have grown since fstat.
        if (n < 0 || (maxSize >= 0 && data.size() + n > maxSize)) {
            ::close(fd);
            return FileRead::Unusable;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(fd);
    *out = data;
    return FileRead::Read;
}

} // namespace platform

#include "engine/outputs/OutputFiles.h"

#include "engine/outputs/WorkFolder.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString kPartialPrefix = QStringLiteral(".loudmill-partial-");
const QString kPartialList = QStringLiteral("partials");

#ifndef RENAME_NOREPLACE
constexpr unsigned kRenameNoReplace = 1u << 0;
#else
constexpr unsigned kRenameNoReplace = RENAME_NOREPLACE;
#endif

QByteArray Encoded(const QString& path) {
    return QFile::encodeName(path);
}

// Written down before the encoder starts, so that the path is known even if
// this program is killed the moment after. NUL-separated: a path may hold a
// line break.
void ListPartial(const QString& path) {
    const QString folder = WorkFolder();
    if (folder.isEmpty())
        return;
    const int fd = ::open(Encoded(folder + kPartialList).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    QByteArray line = Encoded(path);
    line.append('\0');
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}

// rename() that fails with EEXIST rather than replace what is there.
int RenameNoReplace(const QByteArray& from, const QByteArray& to) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                  kRenameNoReplace) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // A file system without the flag: a hard link is made only where no name
    // is, and then the partial's own name goes.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return errno;
    // No hard links either (FAT): checked, then renamed. The moment between
    // the two is the only one in which another program's new file could be
    // replaced, and only on such a file system.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// Narrows the new file's mode (what the umask left of 0666) to the source's
// group and other bits. Its group becomes the source's where the user may
// give it, since the group bits mean something only for that group; where
// not, the group loses them. A source that cannot be read for its mode
// leaves the output to its owner alone.
bool NarrowModeToSource(int fd, const QString& sourcePath) {
    struct stat created {};
    if (::fstat(fd, &created) != 0)
        return false;
    struct stat source {};
    mode_t allowed = S_IRUSR | S_IWUSR;
    if (::stat(Encoded(sourcePath).constData(), &source) == 0) {
        allowed |= source.st_mode & (S_IRWXG | S_IRWXO);
        if (created.st_gid != source.st_gid && ::fchown(fd, uid_t(-1), source.st_gid) != 0)
            allowed &= ~mode_t(S_IRWXG);
    }
    const mode_t mode = created.st_mode & 0777 & allowed;
    return mode == (created.st_mode & 0777) || ::fchmod(fd, mode) == 0;
}

} // namespace

std::optional<EntryIdentity> IdentityOf(const QString& path) {
    struct stat st {};
    if (::lstat(Encoded(path).constData(), &st) != 0)
        return std::nullopt;
    return EntryIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_ctim.tv_sec),
                         qint64(st.st_ctim.tv_nsec)};
}

PartialClaim ClaimPartialOutput(const QString& outputPath, const QString& sourcePath) {
    static std::atomic<quint64> jobs{0};
    const QFileInfo info(outputPath);
    const QString folder = WithDelimiter(info.path());
    const QString extension = info.suffix();
    PartialClaim claim;
    // A clash is next to impossible (another process would need our id and
    // the same random part); a few tries settle it anyway.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QString name = kPartialPrefix +
                       QStringLiteral("%1-%2-%3")
                           .arg(QCoreApplication::applicationPid())
                           .arg(++jobs)
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // A long extension could push the name past the system's limit.
        if (!extension.isEmpty() && extension.size() <= 16)
            name += '.' + extension;
        const QString path = folder + name;
        const int fd = ::open(Encoded(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            if (!sourcePath.isEmpty() && !NarrowModeToSource(fd, sourcePath)) {
                claim.error = errno;
                ::close(fd);
                ::unlink(Encoded(path).constData());
                return claim;
            }
            ::close(fd);
            ListPartial(path);
            claim.path = path;
            claim.error = 0;
            return claim;
        }
        claim.error = errno;
        if (errno != EEXIST)
            break;
    }
    return claim;
}

bool IsPartialName(const QString& fileName) {
    return fileName.startsWith(kPartialPrefix);
}

void RemovePartialsListedIn(const QString& folder) {
    QFile list(WithDelimiter(folder) + kPartialList);
    if (!list.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> paths = list.readAll().split('\0');
    for (const QByteArray& path : paths) {
        if (path.isEmpty() || !IsPartialName(QFileInfo(QFile::decodeName(path)).fileName()))
            continue;
        struct stat st {};
        // Its name carries the dead program's id and a random part: no
        // other program makes a file of that name.
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.constData());
    }
}

bool IsFolderRefusal(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENOENT ||
           error == ENOTDIR;
}

int FolderWriteError(const QString& folder) {
    const PartialClaim probe = ClaimPartialOutput(WithDelimiter(folder) + QStringLiteral("probe"));
    if (!probe.ok())
        return probe.error;
    ::unlink(Encoded(probe.path).constData());
    return 0;
}

PlacedOutput PlaceOutput(const QString& partial, const QString& wanted,
                         const std::optional<EntryIdentity>& replaced,
                         const std::function<QString()>& nextName) {
    PlacedOutput placed;
    const QByteArray from = Encoded(partial);
    // The file the user chose to replace, if it is still the one there:
    // rename() swaps it for the output in one step.
    if (replaced && IdentityOf(wanted) == replaced) {
        if (::rename(from.constData(), Encoded(wanted).constData()) == 0)
            placed.path = wanted;
        else
            placed.error = errno;
        return placed;
    }
    QString candidate = wanted;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const int error = RenameNoReplace(from, Encoded(candidate));
        if (error == 0) {
            placed.path = candidate;
            return placed;
        }
        if (error != EEXIST) {
            placed.error = error;
            return placed;
        }
        candidate = nextName();
    }
    placed.error = EEXIST;
    return placed;
}

bool CopyIntoPartial(const QString& sourcePath, const QString& partialPath, QString* why) {
    QFile source(sourcePath);
    QFile partial(partialPath);
    const auto fail = [why](const QFile& file) {
        if (why)
            *why = file.errorString();
        return false;
    };
    if (!source.open(QIODevice::ReadOnly))
        return fail(source);
    // The claim made the file with its mode; it is written, never made anew.
    if (!partial.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly))
        return fail(partial);
    constexpr qint64 kPiece = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray piece = source.read(kPiece);
        if (source.error() != QFileDevice::NoError)
            return fail(source);
        if (piece.isEmpty())
            break;
        if (partial.write(piece) != piece.size())
            return fail(partial);
    }
    if (!partial.flush())
        return fail(partial);
    partial.close();
    if (partial.error() != QFileDevice::NoError)
        return fail(partial);
    return true;
}

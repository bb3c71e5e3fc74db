#include "platform/UserStore.h"

#include "platform/RegFileFormat.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The file is trusted only as far as it parses. Whatever does not parse is
// set aside whole before anything is written, since rewriting it would drop
// the parts that were not understood. The file must be a regular file: a
// symbolic link, a folder or anything else at its path makes the store
// unusable (reads give nothing, writes are refused) rather than writing
// through a link to some other place or replacing what the user put there.

namespace platform {
namespace {

using FileState = FileRead;

// Reads the regular file at `path` without following a final symbolic link.
FileState readStoreFile(const QString& path, QByteArray* out) {
    return ReadRegularFile(path, out, /*followLink=*/false);
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// New file beside the old one, flushed, then renamed over it: a reader or a
// crash sees the old file or the new one, never a mixture.
bool replaceFile(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    QByteArray pattern = QFile::encodeName(path) + ".new-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(pattern.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        ::unlink(pattern.constData());
        return false;
    }
    syncFolder(folder);
    return true;
}

// Moves a file that does not parse out of the way under a name that no other
// file has, so that it can still be looked at or restored.
bool setAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 0; n < 1000; ++n) {
        QString target = path + QStringLiteral(".damaged-") + stamp;
        if (n)
            target += QStringLiteral("-%1").arg(n);
        const QByteArray from = QFile::encodeName(path);
        const QByteArray to = QFile::encodeName(target);
        // Never over an existing file: an earlier set-aside copy stays.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) ==
            0) {
            syncFolder(QFileInfo(path).absolutePath());
            return true;
        }
        if (errno == EEXIST)
            continue;
        // Some file systems lack the no-replace rename; a hard link also
        // refuses an existing name.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            syncFolder(QFileInfo(path).absolutePath());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// An exclusive lock on a file beside the store, held for one read-change-write.
// The store itself cannot carry the lock since it is replaced by rename.
class WriteLock {
public:
    explicit WriteLock(const QString& storePath) {
        const QByteArray lockPath = QFile::encodeName(storePath + QStringLiteral(".lock"));
        m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                      S_IRUSR | S_IWUSR);
        if (m_fd < 0)
            return;
        int rc;
        do
            rc = ::flock(m_fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~WriteLock() {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Reads the hive for a change, under the write lock. A file that does not
// parse is set aside and the hive starts empty. False when the store cannot
// be used at all.
bool loadForChange(const QString& path, RegHive* hive) {
    QByteArray bytes;
    switch (readStoreFile(path, &bytes)) {
    case FileState::Missing:
        hive->keys.clear();
        return true;
    case FileState::Unusable:
        return false;
    case FileState::Read:
        break;
    }
    if (ParseRegFile(bytes, hive))
        return true;
    hive->keys.clear();
    return setAside(path);
}

// Removes the new files that writers killed between making one and renaming
// it left beside the store ("registry.reg.new-" and mkostemp's six
// characters). Only under the write lock: every writer makes, fills and
// renames its new file while holding it, so none of these is being written.
void removeLeftNewFiles(const QString& path) {
    const QFileInfo store(path);
    const QString prefix = store.fileName() + QStringLiteral(".new-");
    const QStringList names =
        QDir(store.absolutePath())
            .entryList({prefix + QStringLiteral("??????")},
                       QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QByteArray left = QFile::encodeName(store.absolutePath() + '/' + name);
        struct stat st {};
        if (::lstat(left.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(left.constData());
    }
}

// Runs one read-change-write of the store; `change` returns false when there
// is nothing to write.
template <typename Change> bool changeStore(const QString& path, Change change) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    WriteLock lock(path);
    if (!lock.held())
        return false;
    removeLeftNewFiles(path);
    RegHive hive;
    if (!loadForChange(path, &hive))
        return false;
    if (!change(hive))
        return true;
    return replaceFile(path, FormatRegFile(hive));
}

bool readHive(const QString& path, RegHive* hive) {
    QByteArray bytes;
    if (readStoreFile(path, &bytes) != FileState::Read)
        return false;
    return ParseRegFile(bytes, hive);
}

} // namespace

QString UserStore::defaultPath() {
    QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Loudmill/registry.reg");
}

UserStore::UserStore(QString path) : m_path(std::move(path)) {}

bool UserStore::openKey(const QString& keyPath) {
    const QString key = TrimKeyPath(keyPath);
    if (!IsUsableKeyPath(key))
        return false;
    const QString folder = QFileInfo(m_path).absolutePath();
    // Full access is asked for, as the options key is always opened: a store
    // that can be read but not changed is not usable.
    RegHive hive;
    if (readHive(m_path, &hive) && hive.findKey(key))
        return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
    return changeStore(m_path, [&key](RegHive& h) {
        if (h.findKey(key))
            return false;
        h.addKey(key);
        return true;
    });
}

std::optional<StoredValue> UserStore::value(const QString& keyPath, const QString& name) const {
    RegHive hive;
    if (!readHive(m_path, &hive))
        return std::nullopt;
    RegKey* key = hive.findKey(TrimKeyPath(keyPath));
    if (!key)
        return std::nullopt;
    if (const RegEntry* entry = key->findEntry(name))
        return entry->value;
    return std::nullopt;
}

std::optional<RegKey> UserStore::key(const QString& keyPath) const {
    RegHive hive;
    if (!readHive(m_path, &hive))
        return std::nullopt;
    if (RegKey* key = hive.findKey(TrimKeyPath(keyPath)))
        return *key;
    return std::nullopt;
}

bool UserStore::setValue(const QString& keyPath, const QString& name, const StoredValue& value) {
    const QString key = TrimKeyPath(keyPath);
    if (!IsUsableKeyPath(key) || !IsUsableValueName(name))
        return false;
    return changeStore(m_path, [&](RegHive& hive) {
        hive.addKey(key).setValue(name, value);
        return true;
    });
}

} // namespace platform

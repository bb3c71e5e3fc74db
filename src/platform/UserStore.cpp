#include "platform/UserStore.h"

#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVector>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The file holds the whole hive of the current user as regedit would export
// it, with key paths relative to the hive and the text in UTF-8:
//
//   REGEDIT4
//
//   [Software\Loudmill\Options]
//   "cbLang"="English"
//   "ComboBox4"=dword:00000000
//   "x"=hex(2):41,00,00,00
//
// A text is written in quotes only when the quoted form gives back exactly the
// same bytes: one terminating null, no other null, no control character but
// tab, and valid UTF-16. Anything else (a line break in a text, a missing
// terminator) is written as hex(1), so the file stays one value per line and
// nothing is lost or altered by a round trip. REG_EXPAND_SZ is always hex(2),
// as regedit writes it. "@" names the key's unnamed value.
//
// The file is trusted only as far as it parses. Whatever does not parse is
// set aside whole before anything is written, since rewriting it would drop
// the parts that were not understood. The file must be a regular file: a
// symbolic link, a folder or anything else at its path makes the store
// unusable (reads give nothing, writes are refused) rather than writing
// through a link to some other place or replacing what the user put there.

namespace platform {
namespace {

struct Entry {
    QString name;
    StoredValue value;
};

struct Key {
    QString path;
    QVector<Entry> entries;
};

struct Hive {
    QVector<Key> keys;

    Key* findKey(const QString& path) {
        for (Key& key : keys)
            if (key.path.compare(path, Qt::CaseInsensitive) == 0)
                return &key;
        return nullptr;
    }
};

Entry* findEntry(Key& key, const QString& name) {
    for (Entry& entry : key.entries)
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

bool hasControlCharacter(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// A key path that could not be written as one section header line, or that
// would be read back as another key. The file is UTF-8: a name holding a lone
// surrogate would be written as "?" and land on another key or value.
bool isUsableKeyPath(const QString& path) {
    return !path.isEmpty() && path.isValidUtf16() && !hasControlCharacter(path) &&
           !path.contains(QLatin1String("\\\\"));
}

bool isUsableValueName(const QString& name) {
    return name.isValidUtf16() && !hasControlCharacter(name);
}

// ---- reading the file ------------------------------------------------------

using FileState = FileRead;

// Reads the regular file at `path` without following a final symbolic link.
FileState readStoreFile(const QString& path, QByteArray* out) {
    return ReadRegularFile(path, out, /*followLink=*/false);
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool parseHexNumber(QStringView text, int maxDigits, quint32* out) {
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    quint32 value = 0;
    for (QChar c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        value = (value << 4) | quint32(d);
    }
    *out = value;
    return true;
}

// "aa,bb,cc" (blanks allowed around bytes; empty means no data).
bool parseHexBytes(QStringView text, QByteArray* out) {
    out->clear();
    text = text.trimmed();
    if (text.isEmpty())
        return true;
    for (QStringView part : text.split(u',')) {
        quint32 byte = 0;
        if (!parseHexNumber(part.trimmed(), 2, &byte))
            return false;
        out->append(char(byte));
    }
    return true;
}

// A quoted text: `text` starts at the opening quote. Only \\ and \" are
// escapes; any other backslash is kept as written, as regedit does, so a
// hand-typed path survives. Returns the position after the closing quote.
qsizetype parseQuoted(QStringView text, QString* out) {
    if (text.isEmpty() || text.front() != u'"')
        return -1;
    out->clear();
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            return i + 1;
        if (c == u'\\' && i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"')) {
            out->append(text[i + 1]);
            ++i;
            continue;
        }
        out->append(c);
    }
    return -1;
}

bool parseData(QStringView data, StoredValue* value) {
    if (data.startsWith(u'"')) {
        QString text;
        const qsizetype end = parseQuoted(data, &text);
        if (end < 0 || !data.mid(end).trimmed().isEmpty())
            return false;
        value->type = quint32(ValueType::String);
        value->data = TextToData(text);
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        quint32 number = 0;
        if (!parseHexNumber(data.mid(6).trimmed(), 8, &number))
            return false;
        value->type = quint32(ValueType::Dword);
        value->data = DwordToData(number);
        return true;
    }
    if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        value->type = quint32(ValueType::Binary);
        return parseHexBytes(data.mid(4), &value->data);
    }
    if (data.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
        const qsizetype close = data.indexOf(QLatin1String("):"));
        quint32 type = 0;
        if (close < 0 || !parseHexNumber(data.mid(4, close - 4), 8, &type))
            return false;
        value->type = type;
        return parseHexBytes(data.mid(close + 2), &value->data);
    }
    return false;
}

QStringList splitLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

// False when the bytes are not a store file this program can rewrite without
// losing anything. An empty file (nothing to lose) is an empty hive.
bool parseHive(const QByteArray& bytes, Hive* hive) {
    hive->keys.clear();
    if (bytes.isEmpty())
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return false;
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    const QStringList lines = splitLines(text);
    if (lines.isEmpty() || lines.front().trimmed() != QLatin1String("REGEDIT4"))
        return false;

    Key* current = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return false;
            const QString path = TrimKeyPath(line.mid(1, line.size() - 2));
            if (!isUsableKeyPath(path))
                return false;
            current = hive->findKey(path);
            if (!current) {
                hive->keys.append(Key{path, {}});
                current = &hive->keys.back();
            }
            continue;
        }
        if (!current)
            return false;
        QString name;
        qsizetype afterName = 0;
        if (line.startsWith(u'@')) {
            afterName = 1;
        } else {
            afterName = parseQuoted(line, &name);
            if (afterName < 0)
                return false;
        }
        QStringView rest = QStringView(line).mid(afterName).trimmed();
        if (!rest.startsWith(u'='))
            return false;
        QString data = rest.mid(1).trimmed().toString();
        // regedit wraps long hex data with a trailing backslash.
        if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            while (data.endsWith(u'\\') && i + 1 < lines.size()) {
                data.chop(1);
                data += lines[++i].trimmed();
            }
        }
        StoredValue value;
        if (!parseData(data, &value))
            return false;
        if (Entry* existing = findEntry(*current, name))
            existing->value = value; // a later line wins, as on import
        else
            current->entries.append(Entry{name, value});
    }
    return true;
}

// ---- writing the file ------------------------------------------------------

QString escapeQuoted(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// The text of REG_SZ data when the quoted form gives back the same bytes.
bool quotableText(const QByteArray& data, QString* text) {
    if (data.size() < 2 || data.size() % 2 != 0 || !data.endsWith(QByteArray(2, '\0')))
        return false;
    *text = TextFromData(data);
    // A null before the terminating one would be lost.
    if (text->size() != data.size() / 2 - 1)
        return false;
    for (QChar c : *text)
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f)
            return false;
    // A lone surrogate would not survive UTF-8.
    return QString::fromUtf8(text->toUtf8()) == *text;
}

QString hexBytes(const QByteArray& data) {
    QString out;
    out.reserve(data.size() * 3);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i)
            out += u',';
        out += QStringLiteral("%1").arg(uchar(data[i]), 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString formatData(const StoredValue& value) {
    if (value.type == quint32(ValueType::String)) {
        QString text;
        if (quotableText(value.data, &text))
            return escapeQuoted(text);
    }
    if (value.type == quint32(ValueType::Dword) && value.data.size() == 4) {
        return QStringLiteral("dword:%1").arg(DwordFromData(value.data), 8, 16, QLatin1Char('0'));
    }
    if (value.type == quint32(ValueType::Binary))
        return QStringLiteral("hex:") + hexBytes(value.data);
    return QStringLiteral("hex(%1):").arg(value.type, 0, 16) + hexBytes(value.data);
}

QByteArray serializeHive(const Hive& hive) {
    QString out = QStringLiteral("REGEDIT4\n");
    for (const Key& key : hive.keys) {
        out += QStringLiteral("\n[") + key.path + QStringLiteral("]\n");
        for (const Entry& entry : key.entries) {
            out += entry.name.isEmpty() ? QStringLiteral("@") : escapeQuoted(entry.name);
            out += u'=';
            out += formatData(entry.value);
            out += u'\n';
        }
    }
    return out.toUtf8();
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
bool loadForChange(const QString& path, Hive* hive) {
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
    if (parseHive(bytes, hive))
        return true;
    hive->keys.clear();
    return setAside(path);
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
    Hive hive;
    if (!loadForChange(path, &hive))
        return false;
    if (!change(hive))
        return true;
    return replaceFile(path, serializeHive(hive));
}

bool readHive(const QString& path, Hive* hive) {
    QByteArray bytes;
    if (readStoreFile(path, &bytes) != FileState::Read)
        return false;
    return parseHive(bytes, hive);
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
    if (!isUsableKeyPath(key))
        return false;
    const QString folder = QFileInfo(m_path).absolutePath();
    // Full access is asked for, as the options key is always opened: a store
    // that can be read but not changed is not usable.
    Hive hive;
    if (readHive(m_path, &hive) && hive.findKey(key))
        return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
    return changeStore(m_path, [&key](Hive& h) {
        if (h.findKey(key))
            return false;
        h.keys.append(Key{key, {}});
        return true;
    });
}

std::optional<StoredValue> UserStore::value(const QString& keyPath, const QString& name) const {
    Hive hive;
    if (!readHive(m_path, &hive))
        return std::nullopt;
    Key* key = hive.findKey(TrimKeyPath(keyPath));
    if (!key)
        return std::nullopt;
    if (const Entry* entry = findEntry(*key, name))
        return entry->value;
    return std::nullopt;
}

bool UserStore::setValue(const QString& keyPath, const QString& name, const StoredValue& value) {
    const QString key = TrimKeyPath(keyPath);
    if (!isUsableKeyPath(key) || !isUsableValueName(name))
        return false;
    return changeStore(m_path, [&](Hive& hive) {
        Key* k = hive.findKey(key);
        if (!k) {
            hive.keys.append(Key{key, {}});
            k = &hive.keys.back();
        }
        if (Entry* entry = findEntry(*k, name))
            entry->value = value;
        else
            k->entries.append(Entry{name, value});
        return true;
    });
}

} // namespace platform

#include "platform/FolderScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool MeansEveryFile(QStringView pattern) {
    return pattern == u"*" || pattern == u"*.*";
}

// "*" any run, "?" one character; both texts already case-folded and as
// code points, so that "?" takes a character outside the basic plane whole.
// Greedy with one back-up point: each "*" only ever needs the latest one.
bool WildcardMatch(const QList<uint>& name, const QList<uint>& pattern) {
    qsizetype n = 0, p = 0;
    qsizetype starAt = -1, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// A pattern prepared once for many names. Masks are nearly always "*.ext",
// which needs no folding of each name, only a comparison of its end.
class CompiledPattern {
public:
    explicit CompiledPattern(const QString& pattern) {
        if (MeansEveryFile(pattern)) {
            m_everything = true;
        } else if (pattern.startsWith(QLatin1Char('*')) &&
                   pattern.indexOf(QLatin1Char('*'), 1) < 0 &&
                   pattern.indexOf(QLatin1Char('?')) < 0) {
            m_suffix = pattern.mid(1);
            m_suffixOnly = true;
        } else {
            m_codePoints = pattern.toCaseFolded().toUcs4();
        }
    }

    bool matches(const QString& name) const {
        if (m_everything)
            return true;
        if (m_suffixOnly)
            return name.endsWith(m_suffix, Qt::CaseInsensitive);
        return WildcardMatch(name.toCaseFolded().toUcs4(), m_codePoints);
    }

private:
    bool m_everything = false;
    bool m_suffixOnly = false;
    QString m_suffix;
    QList<uint> m_codePoints;
};

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Natural comparison of two case-folded names: <0, 0 or >0.
int CompareNatural(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
            // Numbers by value: without leading zeros, the longer run is
            // the larger; equally long runs compare digit by digit.
            while (i < a.size() && a[i] == QLatin1Char('0'))
                ++i;
            while (j < b.size() && b[j] == QLatin1Char('0'))
                ++j;
            qsizetype endA = i, endB = j;
            while (endA < a.size() && IsAsciiDigit(a[endA]))
                ++endA;
            while (endB < b.size() && IsAsciiDigit(b[endB]))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            for (; i < endA; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            }
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

struct Entry {
    QString name;
    QString sortKey; // case-folded name
    QByteArray rawName;
};

bool EntryLess(const Entry& a, const Entry& b) {
    const int order = CompareNatural(a.sortKey, b.sortKey);
    return order != 0 ? order < 0 : a.name < b.name;
}

struct Folder {
    QString path;      // as the result shows it, no trailing "/" unless the root "/"
    QByteArray native; // the same in the system's encoding
};

QString ChildPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QByteArray ChildNative(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

class Scanner {
public:
    Scanner(const FolderScanRequest& request, const FolderScanProgress& progress)
        : m_request(request), m_progress(progress) {
        for (const QString& pattern : request.patterns) {
            if (MeansEveryFile(pattern)) {
                m_patterns.clear();
                break;
            }
            m_patterns.emplace_back(pattern);
        }
    }

    FolderScanResult run() {
        m_clock.start();
        if (m_request.root.isEmpty())
            return m_result;
        const QString root = QDir::cleanPath(QFileInfo(m_request.root).absoluteFilePath());
        const QByteArray native = QFile::encodeName(root);
        struct stat st {};
        if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return m_result;
        m_result.rootFound = true;

        std::vector<Folder> pending{{root, native}};
        while (!pending.empty()) {
            const Folder folder = std::move(pending.back());
            pending.pop_back();
            if (!listFolder(folder, pending))
                break;
            if (!checkpoint())
                break;
        }
        return m_result;
    }

private:
    bool matches(const QString& name) const {
        if (m_patterns.empty())
            return true;
        return std::any_of(m_patterns.begin(), m_patterns.end(),
                           [&](const CompiledPattern& p) { return p.matches(name); });
    }

    // Calls the progress callback when it is due; false once it asked to end.
    bool checkpoint() {
        if (!m_progress)
            return true;
        const qint64 now = m_clock.elapsed();
        if (now - m_lastCall < m_request.progressIntervalMs)
            return true;
        m_lastCall = now;
        if (m_progress(m_result.foldersDone, int(m_result.files.size())))
            return true;
        m_result.cancelled = true;
        return false;
    }

    // Lists one folder: its matching files go to the result, its subfolders
    // onto `pending` so that the first in order is taken next. False when
    // the scan was cancelled.
    bool listFolder(const Folder& folder, std::vector<Folder>& pending) {
        // O_DIRECTORY: something else swapped in at the path (a pipe) fails
        // at once instead of blocking the open.
        const int fd =
            ::open(folder.native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            skipFolder(folder, SkipReasonForError(errno));
            return true;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            skipFolder(folder, SkipReasonForError(errno));
            ::close(fd);
            return true;
        }
        // A folder seen before was reached again through a link: following
        // it again would list it twice, or forever for a link to an ancestor.
        if (!m_visited.emplace(st.st_dev, st.st_ino).second) {
            ::close(fd);
            return true;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            skipFolder(folder, SkipReasonForError(errno));
            ::close(fd);
            return true;
        }

        std::vector<Entry> files;
        std::vector<Entry> folders;
        bool cancelled = false;
        bool readFailed = false;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                readFailed = errno != 0;
                break;
            }
            const char* rawName = entry->d_name;
            if (std::strcmp(rawName, ".") == 0 || std::strcmp(rawName, "..") == 0)
                continue;
            if (rawName[0] == '.' && !m_request.includeHidden)
                continue;
            classify(folder, dirfd(dir), entry, files, folders);
            if (!checkpoint()) {
                cancelled = true;
                break;
            }
        }
        ::closedir(dir);
        if (cancelled)
            return false;
        if (readFailed)
            skipFolder(folder, SkipReason::Unreadable);

        std::sort(files.begin(), files.end(), EntryLess);
        for (const Entry& file : files)
            m_result.files << ChildPath(folder.path, file.name);
        std::sort(folders.begin(), folders.end(), EntryLess);
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            pending.push_back(
                {ChildPath(folder.path, it->name), ChildNative(folder.native, it->rawName)});
        ++m_result.foldersDone;
        return true;
    }

    void skipFolder(const Folder& folder, SkipReason reason) {
        ++m_result.foldersSkipped;
        m_result.skipped.add(folder.native, reason);
    }

    void classify(const Folder& folder, int dirFd, const dirent* entry, std::vector<Entry>& files,
                  std::vector<Entry>& folders) {
        const QByteArray rawName(entry->d_name);
        const QString name = QFile::decodeName(rawName);
        bool isFile = entry->d_type == DT_REG;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link counts as what it points to; a broken one as nothing.
            // Without recursion only a matching name can be of use.
            if (!m_request.recursive && !matches(name))
                return;
            struct stat st {};
            if (::fstatat(dirFd, entry->d_name, &st, 0) != 0) {
                // A link that leads nowhere under a matching name was meant
                // as a file; one with any other name may have been anything.
                if (entry->d_type == DT_LNK && matches(name))
                    m_result.skipped.add(ChildNative(folder.native, rawName),
                                         SkipReasonForError(errno));
                return;
            }
            isFile = S_ISREG(st.st_mode);
            isFolder = S_ISDIR(st.st_mode);
        }
        if (!(isFile ? matches(name) : isFolder && m_request.recursive))
            return;
        // Qt holds names as text; bytes that are no valid text in the
        // system's encoding come back different, naming nothing.
        if (QFile::encodeName(name) != rawName) {
            ++m_result.namesSkipped;
            m_result.skipped.add(ChildNative(folder.native, rawName), SkipReason::NameNotText);
            return;
        }
        // A file that cannot be read would only fail later, one row at a
        // time; it is reported with the folders that cannot be read.
        if (isFile && ::faccessat(dirFd, entry->d_name, R_OK, AT_EACCESS) != 0) {
            m_result.skipped.add(ChildNative(folder.native, rawName), SkipReasonForError(errno));
            return;
        }
        (isFile ? files : folders).push_back({name, name.toCaseFolded(), rawName});
    }

    const FolderScanRequest& m_request;
    const FolderScanProgress& m_progress;
    std::vector<CompiledPattern> m_patterns;
    std::set<std::pair<dev_t, ino_t>> m_visited;
    QElapsedTimer m_clock;
    qint64 m_lastCall = 0;
    FolderScanResult m_result;
};

} // namespace

QStringList ParseFileMask(const QString& mask) {
    QStringList patterns;
    for (const QString& part : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        if (pattern.isEmpty())
            continue;
        if (MeansEveryFile(pattern))
            return {};
        patterns << pattern;
    }
    return patterns;
}

QStringList PatternsForExtensions(const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << "*." + extension;
    return patterns;
}

bool MatchesFilePattern(const QString& name, const QString& pattern) {
    return CompiledPattern(pattern).matches(name);
}

FolderScanResult ScanFolder(const FolderScanRequest& request, const FolderScanProgress& progress) {
    return Scanner(request, progress).run();
}

bool NaturalLess(const QString& a, const QString& b) {
    const int order = CompareNatural(a.toCaseFolded(), b.toCaseFolded());
    return order != 0 ? order < 0 : a < b;
}

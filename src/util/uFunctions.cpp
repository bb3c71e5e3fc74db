#include "util/uFunctions.h"

#include "platform/Error.h"
#include "platform/PowerOff.h"
#include "platform/Processes.h"
#include "platform/UserFolders.h"
#include "platform/TempFolder.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString withTrailingSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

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

// Matches a name against a pattern where only "*" and "?" are special.
QRegularExpression wildcardPattern(const QString& pattern) {
    QString expression;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            expression += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::DotMatchesEverythingOption);
}

qint64 entrySize(const QFileInfo& info) {
    // A folder has no size of its own to report; listings show 0 for it.
    return info.isDir() ? 0 : info.size();
}

} // namespace

QString GetAppFolder() {
    // /proc/self/exe names the real file even when we were started through a
    // link, so language files and the encoder are found beside the program.
    QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (executable.isEmpty() || !QFileInfo::exists(executable))
        executable = QCoreApplication::applicationFilePath();
    const int slash = executable.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("/") : executable.left(slash + 1);
}

QString GetTempFolder() {
    const QString folder = platform::PrivateTempFolder();
    return folder.isEmpty() ? QStringLiteral("/") : withTrailingSlash(folder);
}

QString GetSystemFolder() {
    return QStringLiteral("/");
}

QString GetSpecialFolder(int csidl) {
    if (csidl != CSIDL_MYMUSIC)
        return QString();
    const QString folder = platform::MusicFolder();
    return folder.trimmed().isEmpty() ? QString() : withTrailingSlash(folder);
}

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

void WaitWithMessages(int ms) {
    if (!QCoreApplication::instance()) {
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // The loop sleeps until an event or the timer comes. exec() also returns
    // at once, or early, when the application is quitting.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(ms);
    loop.exec(QEventLoop::AllEvents);
}

bool WaitWithMessagesUntil(int ms, const std::function<bool()>& done, int pollMs) {
    if (!done) {
        WaitWithMessages(ms);
        return false;
    }
    if (!QCoreApplication::instance() || ms <= 0) {
        WaitWithMessages(ms);
        return done();
    }

    QEventLoop loop;
    bool ended = false;
    const auto check = [&] {
        if (!ended && done()) {
            ended = true;
            loop.quit();
        }
    };
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    // Whatever a batch of events changed is seen before the loop goes back to
    // sleep. The connection ends with `loop`, also for nested waits.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);

    deadline.start(ms);
    if (pollMs > 0)
        poll.start(pollMs);
    loop.exec(QEventLoop::AllEvents);
    return ended || done();
}

int TimeTextToSeconds(const QString& timeText) {
    if (timeText.isEmpty())
        return 0;
    static const QRegularExpression separators(QStringLiteral("[: \\t\\r\\n]"));
    const QStringList fields = timeText.split(separators, Qt::SkipEmptyParts);
    if (fields.size() < 3)
        throw platform::Error(QStringLiteral("'%1' is not a valid time value").arg(timeText));

    const auto wholeNumber = [](const QString& field) {
        bool ok = false;
        const int value = field.toInt(&ok);
        if (!ok)
            throw platform::Error(QStringLiteral("'%1' is not a valid integer value").arg(field));
        return value;
    };
    const qint64 hours = wholeNumber(fields[0]);
    const qint64 minutes = wholeNumber(fields[1]);

    bool ok = false;
    const double seconds = QLocale::c().toDouble(fields[2], &ok);
    if (!ok || !std::isfinite(seconds) || std::fabs(seconds) > INT_MAX)
        throw platform::Error(
            QStringLiteral("'%1' is not a valid floating point value").arg(fields[2]));

    const qint64 total = hours * 3600 + minutes * 60 + static_cast<qint64>(std::trunc(seconds));
    if (total > INT_MAX || total < INT_MIN)
        throw platform::Error(QStringLiteral("'%1' is out of range").arg(timeText));
    return static_cast<int>(total);
}

QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker) {
    if (startMarker.isEmpty() || endMarker.isEmpty())
        return QString();
    const qsizetype start = text.indexOf(startMarker);
    if (start < 0)
        return QString();
    const qsizetype from = start + startMarker.size();
    const qsizetype end = text.indexOf(endMarker, from);
    if (end < 0)
        return QString();
    return text.mid(from, end - from);
}

QString LastLines(const QString& text, int count) {
    if (text.isEmpty() || count < 1)
        return QString();
    QStringList lines;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(lineStart, i - lineStart));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < text.size())
        lines.append(text.mid(lineStart));

    QString result;
    for (qsizetype i = lines.size() - 1; i >= 0 && i >= lines.size() - count; --i)
        result += lines.at(i) + QLatin1String("\r\n");
    return result;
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
        wanted << upperAscii(withTrailingSlash(realFolder) + info.fileName());

    // A process whose file has been deleted or replaced shows as
    // "<path> (deleted)" and is deliberately not matched: it was not started
    // from the file that is at the path now.
    const QList<platform::ProcessEntry> processes = platform::ListProcesses();
    for (const platform::ProcessEntry& process : processes) {
        if (!process.executable.isEmpty() && wanted.contains(upperAscii(process.executable)))
            KillProcess(process.pid);
    }
}

qint64 GetFileSize64(const QString& path) {
    if (path.isEmpty())
        return -1;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) {
        const QFileInfo info(path);
        return info.exists() ? entrySize(info) : -1;
    }

    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
    const QRegularExpression pattern = wildcardPattern(name);
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (pattern.match(entry.fileName()).hasMatch())
            return entry.exists() ? entrySize(entry) : 0;
    }
    return -1;
}

QString FormatFileSize(qint64 size) {
    struct Unit {
        qint64 bytes;
        const char* suffix;
    };
    static const Unit units[] = {{1073741824, " GB"}, {1048576, " MB"}, {1024, " KB"}};
    for (const Unit& unit : units) {
        if (size <= unit.bytes)
            continue;
        // Two decimals, rounded half away from zero, then trailing zeros dropped.
        const qint64 hundredths = std::llround(static_cast<double>(size) / unit.bytes * 100.0);
        QString text = QString::number(hundredths / 100);
        const qint64 fraction = hundredths % 100;
        if (fraction != 0) {
            QString digits = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
            if (digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
            text += QLocale().decimalPoint() + digits;
        }
        return text + QLatin1String(unit.suffix);
    }
    // Whole bytes; "#" prints nothing for 0.
    return (size == 0 ? QString() : QString::number(size)) + QLatin1String(" bytes");
}

QString FileNameWithoutExt(const QString& path) {
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

bool ShutdownWindows(unsigned flags) {
    // Only powering off is offered by the program; logging off or restarting
    // are not asked for and are not carried out.
    if ((flags & EWX_POWEROFF) == 0)
        return false;
    return platform::CurrentPowerOff().requestPowerOff();
}

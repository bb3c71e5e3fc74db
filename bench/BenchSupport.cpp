/*
 * Gives a benchmark its sandbox home, clocks and memory readings, child processes, generated noise
 * inputs and table text. Timing works by difference: a caller reads a clock or CPU counter before
 * and after the work and subtracts. Both noise makers go through SpawnAndWait, which builds on
 * SpawnChild, so a missing ffmpeg and a failed run both come back as false. Failures are reported
 * in the return value, such as -1, false or "n/a", and nothing here throws on purpose. ExecCounter
 * stands apart and holds the one resource that outlives a call, an inotify descriptor.
 */
#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

namespace {

double CpuOf(const rusage& usage) {
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
           double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

long StatusFieldKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the match exact, so a field whose name merely begins the same way is not
    // taken.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:   5120 kB" loses its prefix, is trimmed to "5120 kB", and the first word gives
        // 5120.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

QString SetUpBenchEnvironment() {
    const QString home = SetUpTestEnvironment(QStringLiteral("loudmill-bench"));
    QDir(home).mkpath(QStringLiteral("Music"));
    return home;
}

double NowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double SelfCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuOf(usage);
}

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return CpuOf(usage);
}

long PeakResidentKiB() {
    return StatusFieldKiB("VmHWM");
}

long CurrentResidentKiB() {
    return StatusFieldKiB("VmRSS");
}

bool ResetPeakResident() {
    // "5" resets the peak resident size to the current one (Linux 4.0 on).
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly))
        return false;
    return clearRefs.write("5") == 1;
}

long LifetimePeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double SecondsSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold blanks and parentheses: count from its end.
    const int close = text.lastIndexOf(')');
    // Skipping two characters passes the parenthesis and the blank, so index 0 is field 3 and
    // field 22 sits at 22 - 3 = 19.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 22 (starttime) is the 20th after the name.
    const double startTicks = fields.value(19).toDouble();
    timespec boot{};
    // The start time counts from boot with suspended time included; CLOCK_MONOTONIC leaves
    // suspends out and would give too small an age.
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double now = double(boot.tv_sec) + double(boot.tv_nsec) / 1e9;
    return now - startTicks / double(sysconf(_SC_CLK_TCK));
}

int SpawnChild(const QString& program, const QStringList& arguments, const QString& logPath,
               const QString& workingFolder) {
    // Owns the bytes that argv points into, so it must stay alive and unchanged until posix_spawn
    // returns. The pointers are taken in a second loop, once it has stopped growing.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    const QByteArray log = QFile::encodeName(logPath);
    const QByteArray folder = QFile::encodeName(workingFolder);
    // The child carries these out in the order added. The log is opened before the folder change,
    // so a relative log path counts from the parent's folder, while a relative program path counts
    // from the new one.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Sharing one open file gives both streams one write position, so neither overwrites the
    // other's text.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

    pid_t pid = -1;
    // The error is the return value, not errno. On success the caller must reap the child, or it
    // stays a zombie and its CPU time never reaches ChildrenCpuSeconds.
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? int(pid) : -1;
}

SpawnResult SpawnAndWait(const QString& program, const QStringList& arguments,
                         const QString& logPath, const QString& workingFolder) {
    SpawnResult result;
    const pid_t pid = SpawnChild(program, arguments, logPath, workingFolder);
    if (pid < 0)
        return result;
    result.started = true;

    int status = 0;
    rusage usage{};
    // A signal can interrupt the wait, and giving up then would lose the exit status and usage.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.cpuSeconds = CpuOf(usage);
    // A child killed by a signal keeps exitCode -1, so a test for 0 treats it as failed.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

// Takes a copy because it sorts. {4, 1, 3, 2} has mid 2 and gives (2 + 3) / 2 = 2.5; an empty list
// gives 0.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QString SystemFfmpeg() {
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

bool MakeNoiseWav(const QString& path, double seconds, const QString& logPath, double amplitude) {
    const QString source =
        QString("anoisesrc=color=pink:amplitude=%1:sample_rate=44100:duration=%2")
            .arg(amplitude, 0, 'f', 3)
            .arg(seconds, 0, 'f', 3);
    const QStringList arguments{"-hide_banner", "-nostdin",  "-y",
                                "-f",           "lavfi",     "-i",
                                source,         "-af",       "aformat=channel_layouts=stereo",
                                "-c:a",         "pcm_s16le", path};
    const SpawnResult run = SpawnAndWait(SystemFfmpeg(), arguments, logPath);
    // Both tests are needed: the exit code catches a failed run, the size a missing or empty
    // output.
    return run.exitCode == 0 && QFileInfo(path).size() > 0;
}

bool MakeNoiseMp3(const QString& path, double seconds, const QString& logPath) {
    const QString source =
        QString("anoisesrc=color=pink:amplitude=0.1:sample_rate=44100:duration=%1")
            .arg(seconds, 0, 'f', 3);
    const QStringList arguments{"-hide_banner", "-nostdin",   "-y",
                                "-f",           "lavfi",      "-i",
                                source,         "-af",        "aformat=channel_layouts=stereo",
                                "-c:a",         "libmp3lame", "-b:a",
                                "128k",         path};
    const SpawnResult run = SpawnAndWait(SystemFfmpeg(), arguments, logPath);
    return run.exitCode == 0 && QFileInfo(path).size() > 0;
}

// Precision follows size: 0.0042 gives "4.200 ms", 0.25 gives "250.0 ms" and 1.5 gives "1.500 s".
QString Seconds(double s) {
    if (s < 0.01)
        return QString::number(s * 1000, 'f', 3) + " ms";
    if (s < 1)
        return QString::number(s * 1000, 'f', 1) + " ms";
    return QString::number(s, 'f', 3) + " s";
}

QString Percent(double fraction) {
    return QString::number(fraction * 100, 'f', 2) + " %";
}

QString MB(long kib) {
    if (kib < 0)
        return QStringLiteral("n/a");
    // 1 KiB is 1024 bytes, so 50000 KiB is 51.2 million bytes, shown as "51.2 MB".
    return QString::number(double(kib) * 1024 / 1e6, 'f', 1) + " MB";
}

QString LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("n/a");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return QString::fromLatin1(fields.mid(0, 3).join(' '));
}

ExecCounter::ExecCounter(const QString& executable) {
    // Non-blocking reads let take() stop at an empty queue instead of hanging; close-on-exec keeps
    // the descriptor out of spawned programs.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    // Closes are watched though never counted: one lying between two opens keeps the kernel from
    // merging them.
    if (inotify_add_watch(m_fd, QFile::encodeName(executable).constData(),
                          IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
        close(m_fd);
        m_fd = -1;
    }
}

ExecCounter::~ExecCounter() {
    if (m_fd >= 0)
        close(m_fd);
}

// Empties the queue, so calling it and ignoring the result discards earlier starts and begins a
// fresh count.
int ExecCounter::take() {
    if (m_fd < 0)
        return 0;
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN)
                ++opens;
            // Records vary in length: a fixed header, then len bytes of name. Stepping by the
            // header alone would misread the next record whenever a name is present.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return opens;
}

} // namespace bench

#include "TestEnvironment.h"

#include "platform/PowerOff.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unistd.h>

namespace {

// Owned here and null while no home exists. Whoever deletes it sets it back to null, so the exit
// handler and RemoveTestEnvironment can both run.
QTemporaryDir* g_home = nullptr;
int g_powerOffRequests = 0;

class RecordingPowerOff : public platform::PowerOff {
public:
    // Reports success, so the caller goes on as if the machine were about to switch off.
    bool requestPowerOff() override {
        ++g_powerOffRequests;
        return true;
    }
};

// Lives as long as the program, since platform::SetPowerOff is given its address.
RecordingPowerOff g_fakePowerOff;

void setEnv(const char* name, const QString& value) {
    qputenv(name, QFile::encodeName(value));
}

} // namespace

QString SetUpTestEnvironment(const QString& prefix) {
    // A second call returns the existing home and ignores its prefix.
    if (g_home)
        return g_home->path();
    g_home = new QTemporaryDir(QDir::tempPath() + "/" + prefix + "-XXXXXX");
    g_home->setAutoRemove(true);
    std::atexit([] {
        delete g_home;
        g_home = nullptr;
    });
    const QString home = g_home->path();
    for (const char* sub : {".config", ".cache", ".local/share", ".local/state", "run"})
        QDir(home).mkpath(sub);
    // The XDG rules want the runtime folder open to its owner alone, and Qt warns about other
    // permissions.
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnv("HOME", home);
    setEnv("XDG_CONFIG_HOME", home + "/.config");
    setEnv("XDG_CACHE_HOME", home + "/.cache");
    setEnv("XDG_DATA_HOME", home + "/.local/share");
    setEnv("XDG_STATE_HOME", home + "/.local/state");
    setEnv("XDG_RUNTIME_DIR", home + "/run");
    setEnv("XDG_MUSIC_DIR", home + "/Music");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Inherited by every program a test starts, and theirs: tests running
    // side by side can tell their own encoders from the others'.
    if (qEnvironmentVariableIsEmpty("LOUDMILL_TEST_OWNER"))
        qputenv("LOUDMILL_TEST_OWNER", QByteArray::number(qint64(::getpid())));
    // System error texts (ours and the encoder's) in English whatever the
    // machine's language, so tests can compare them exactly. Set before the
    // application object reads the locale. UTF-8 rather than plain C: Qt
    // would switch to it anyway, with a warning, and names with non-ASCII
    // letters must stay writable.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LANGUAGE");
    // Makes the C library of this process take up the variables just set; until then they affect
    // just the programs it starts.
    std::setlocale(LC_ALL, "");
    // No test talks to the user's session bus or sound server.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("PULSE_SERVER");
    platform::SetPowerOff(&g_fakePowerOff);
    return home;
}

void RemoveTestEnvironment() {
    delete g_home;
    g_home = nullptr;
}

// Linux hands out process ids below pid_max, so one above it belongs to no process. The fallback
// is one above 4194304, the highest limit on 64-bit systems.
pid_t UnusedPid() {
    QFile limit("/proc/sys/kernel/pid_max");
    if (!limit.open(QIODevice::ReadOnly))
        return 4194304 + 1;
    return static_cast<pid_t>(limit.readAll().trimmed().toLong() + 1);
}

// An unreadable file gives an empty result, whereas an empty file still gives 40 hex digits.
QByteArray Sha1Of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result().toHex();
}

QString ReadLocalText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// True when the file was opened and the full length accepted. The folder must exist already.
bool WriteTestFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QString TestHome() {
    return g_home ? g_home->path() : QString();
}

int PowerOffRequests() {
    return g_powerOffRequests;
}
void ResetPowerOffRequests() {
    g_powerOffRequests = 0;
}

// Needs the test home to be set up. A folder of that name from an earlier call is removed with its
// contents.
QString MakeTestFolder(const QString& name) {
    QString path = TestHome() + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Returns the tool's exit code, or -1 when it did not start within ten seconds, ran out of time or
// crashed. Standard error is merged into `output`, which stays untouched if the tool did not start
// or timed out.
int RunTool(const QString& program, const QStringList& arguments, QString* output, int timeoutMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits for the killed process to be gone before its QProcess is destroyed.
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool MakeTone(const QString& path, double seconds, int channels, int rate) {
    // For 1.5 seconds at 44100 Hz this reads
    // "sine=frequency=440:sample_rate=44100:duration=1.500".
    const QString source =
        QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds, 0, 'f', 3);
    // The factor 0.1 lowers the tone by 20 dB, which leaves room for level changes. Any channel
    // count but 1 or 2 gives 5.1.
    QStringList args{"-hide_banner",
                     "-nostdin",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     source,
                     "-af",
                     QString("volume=0.1,aformat=channel_layouts=%1")
                         .arg(channels == 1   ? "mono"
                              : channels == 2 ? "stereo"
                                              : "5.1"),
                     path};
    return RunTool("ffmpeg", args) == 0 && QFileInfo(path).size() > 0;
}

// Decodes to the null output, so no file is written, and finds the figure in ffmpeg's log. Failure
// gives NaN, which makes any later range check false.
double MeanVolumeDb(const QString& path) {
    QString out;
    if (RunTool("ffmpeg",
                {"-hide_banner", "-nostdin", "-i", path, "-af", "volumedetect", "-vn", "-f", "null",
                 "-"},
                &out) != 0)
        return std::numeric_limits<double>::quiet_NaN();
    const auto m = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(out);
    return m.hasMatch() ? m.captured(1).toDouble() : std::numeric_limits<double>::quiet_NaN();
}

bool StartedByThisTest(pid_t pid) {
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return false;
    // Compared as a whole entry, so owner 12 does not match 123. A process that has ended or may
    // not be read counts as not ours.
    const QByteArray marker = "LOUDMILL_TEST_OWNER=" + qgetenv("LOUDMILL_TEST_OWNER");
    for (const QByteArray& entry : environ.readAll().split('\0'))
        if (entry == marker)
            return true;
    return false;
}

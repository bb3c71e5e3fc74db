// "loudmill --batch" never drops a path without a word, and a damaged stored
// option converts as its default does: the real program, real files, and
// FFmpeg measuring what came out.

#include "QStringPrinter.h"
#include "RecordFigures.h"
#include "RemoveAtEnd.h"
#include "TestEnvironment.h"
#include "settings/OptionStore.h"
#include "settings/OptionTable.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Result {
    int exitCode = -1;
    QStringList lines;  // stdout
    QByteArray errors;  // stderr, as bytes: it may show escaped names
};

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Who runs the program: this test's user, or (for a root test that needs
// permissions to count) another user with a home of its own.
struct RunAs {
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;          // empty: this test's user and environment
    QString programFolder; // a copy the other user can run; empty: the built one
};

// The program, its encoder and its language files copied into `folder`: the
// build tree may sit in a folder only its owner can enter (a clone made with
// mktemp -d), where another user could not start it.
bool CopyProgramInto(const QString& folder) {
    const QString from = GetAppFolder();
    if (!QDir().mkpath(folder + "/ffmpeg") || !QDir().mkpath(folder + "/Langs"))
        return false;
    QStringList files{"loudmill", "ffmpeg/ffmpeg"};
    for (const QString& name : QDir(from + "Langs").entryList(QDir::Files))
        files << "Langs/" + name;
    for (const QString& file : files) {
        if (!QFile::copy(from + file, folder + "/" + file))
            return false;
    }
    return QFile::setPermissions(folder + "/loudmill", QFile::ReadOwner | QFile::ExeOwner) &&
           QFile::setPermissions(folder + "/ffmpeg/ffmpeg", QFile::ReadOwner | QFile::ExeOwner);
}

// The environment for `as`: no display (the batch mode must not need one),
// and for another user its own home and XDG folders.
std::vector<QByteArray> EnvironmentFor(const RunAs& as) {
    std::vector<QByteArray> environment;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (entry.startsWith("DISPLAY=") || entry.startsWith("WAYLAND_DISPLAY=") ||
            entry.startsWith("QT_QPA_PLATFORM="))
            continue;
        if (!as.home.isEmpty() && (entry.startsWith("HOME=") || entry.startsWith("XDG_")))
            continue;
        environment.push_back(entry);
    }
    if (!as.home.isEmpty()) {
        const QByteArray home = QFile::encodeName(as.home);
        for (const QByteArray& entry :
             {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
              "XDG_CACHE_HOME=" + home + "/.cache", "XDG_DATA_HOME=" + home + "/.local/share",
              "XDG_STATE_HOME=" + home + "/.local/state", "XDG_RUNTIME_DIR=" + home + "/run"})
            environment.push_back(entry);
    }
    return environment;
}

// Runs the program with arguments given as bytes: a name that is no valid
// text cannot pass through QProcess's QString arguments unchanged.
Result RunLoudmill(const std::vector<QByteArray>& arguments, const RunAs& as = {}) {
    const QString outputs = MakeTestFolder("run-output");
    const QByteArray stdoutPath = QFile::encodeName(outputs + "/stdout");
    const QByteArray stderrPath = QFile::encodeName(outputs + "/stderr");
    const QByteArray program = QFile::encodeName(
        (as.programFolder.isEmpty() ? GetAppFolder() : as.programFolder + "/") + "loudmill");
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    std::vector<QByteArray> environment = EnvironmentFor(as);
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(stdoutPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(stderrPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        if (!as.home.isEmpty() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(as.gid) != 0 || ::setuid(as.uid) != 0))
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    Result result;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return result;
    result.exitCode = WEXITSTATUS(status);
    result.lines = QString::fromUtf8(ReadBytes(outputs + "/stdout")).split('\n', Qt::SkipEmptyParts);
    result.errors = ReadBytes(outputs + "/stderr");
    return result;
}

QByteArray Bytes(const QString& path) {
    return QFile::encodeName(path);
}

bool MakeEmptyFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

class NothingLeftOut : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_tone = MakeTestFolder("media") + "/tone.wav";
        ASSERT_TRUE(MakeTone(s_tone, 2.0));
    }
    void SetUp() override {
        const QString name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        in = MakeTestFolder("in-" + name);
        out = MakeTestFolder("out-" + name);
    }
    QString copyIn(const QString& relative) {
        const QString path = in + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(s_tone, path));
        return path;
    }
    static QString s_tone;
    QString in, out;
};
QString NothingLeftOut::s_tone;

// Under a folder: a name that is no valid text (root cannot open it through
// Qt either) and a link to nothing under an audio name. Both are reported on
// stderr with their exact bytes escaped, the good files still convert, and
// the exit code says not everything was done.
TEST_F(NothingLeftOut, AFolderScanReportsWhatItLeftOut) {
    const QString good = copyIn("ok.wav");
    const QString deep = copyIn("sub/deep.wav");
    const RemoveAtEnd cleanUp{{Bytes(in) + "/bad\xff.wav"}};
    ASSERT_TRUE(MakeEmptyFile(Bytes(in) + "/bad\xff.wav"));
    ASSERT_EQ(::symlink("gone.wav", Bytes(in + "/dangling.wav").constData()), 0);

    const Result r = RunLoudmill({"--batch", "--output", Bytes(out), Bytes(in)});
    EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
    // Records come in the order the files end, which several at once do not fix.
    QStringList records = r.lines;
    records.sort();
    EXPECT_EQ(WithoutFigures(records), (QStringList{"Completed!\t" + good + "\t" + out + "/ok.mp3",
                                    "Completed!\t" + deep + "\t" + out + "/deep.mp3"}));
    EXPECT_GT(QFileInfo(out + "/ok.mp3").size(), 0);
    EXPECT_GT(QFileInfo(out + "/deep.mp3").size(), 0);
    const QList<QByteArray> errors = r.errors.split('\n');
    EXPECT_TRUE(errors.contains("Skipped: the name is not valid text in this system's "
                                "encoding\t" + Bytes(in) + "/bad\\xFF.wav"))
        << r.errors.toStdString();
    EXPECT_TRUE(errors.contains("Skipped: cannot be read\t" + Bytes(in) + "/dangling.wav"))
        << r.errors.toStdString();
    // The summary counts them too: the exit status has its reason there.
    EXPECT_TRUE(r.errors.endsWith("2 completed, 0 failed, 0 skipped, 2 could not be read\n"))
        << r.errors.toStdString();
}

// Named directly, a path that is there but cannot be used says why instead
// of "no such file"; the rest of the list still converts. Only a path that is
// not there at all is a usage error.
TEST_F(NothingLeftOut, ANamedPathThatCannotBeUsedSaysWhy) {
    const QString good = copyIn("ok.wav");
    // Two names that differ only in bytes that are no text: Qt sees both
    // as the same text, the report must not.
    const QByteArray bad = Bytes(in) + "/bad\xff.wav";
    const QByteArray alsoBad = Bytes(in) + "/bad\xfe.wav";
    const RemoveAtEnd cleanUp{{bad, alsoBad}};
    ASSERT_TRUE(MakeEmptyFile(bad));
    ASSERT_TRUE(MakeEmptyFile(alsoBad));
    const QByteArray dangling = Bytes(in + "/dangling.wav");
    ASSERT_EQ(::symlink("gone.wav", dangling.constData()), 0);

    Result r =
        RunLoudmill({"--batch", "--output", Bytes(out), bad, dangling, alsoBad, Bytes(good)});
    EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
    EXPECT_EQ(WithoutFigures(r.lines), QStringList{"Completed!\t" + good + "\t" + out + "/ok.mp3"});
    EXPECT_FALSE(r.errors.contains("no such file")) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("not valid text in this system's encoding\t" + Bytes(in) +
                                  "/bad\\xFF.wav"))
        << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("\t" + Bytes(in) + "/bad\\xFE.wav")) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("Skipped: cannot be read\t" + dangling))
        << r.errors.toStdString();
    EXPECT_TRUE(r.errors.endsWith("1 completed, 0 failed, 0 skipped, 3 could not be read\n"))
        << r.errors.toStdString();
}

// A PATH that is not there is named and counted like one that cannot be
// read; it is no usage error (exit 2), and the others are still converted.
TEST_F(NothingLeftOut, AMissingPathIsNamedCountedAndTheRestConverted) {
    const QString good = copyIn("ok.wav");
    const QByteArray missing = Bytes(in + "/missing.wav");
    const QByteArray missingLine = "loudmill: \"" + missing + "\": no such file or folder\n";

    Result r = RunLoudmill({"--batch", "--output", Bytes(out), missing, Bytes(good)});
    EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
    EXPECT_EQ(WithoutFigures(r.lines), QStringList{"Completed!\t" + good + "\t" + out + "/ok.mp3"});
    EXPECT_EQ(r.errors, missingLine + "1 completed, 0 failed, 0 skipped, 1 could not be read\n");

    r = RunLoudmill({"--batch", "--output", Bytes(out), missing});
    EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
    EXPECT_TRUE(r.lines.isEmpty());
    EXPECT_EQ(r.errors, missingLine + "0 completed, 0 failed, 0 skipped, 1 could not be read\n");
}

// One file reached by four paths (its own, a link to it, a linked folder
// that sorts before its real one, and that path named again) is converted
// once, as the first path that reached it.
TEST_F(NothingLeftOut, AFileReachedByTwoPathsIsConvertedOnce) {
    const QString real = copyIn("real/a.wav");
    ASSERT_TRUE(QFile::link(in + "/real", in + "/linked"));
    ASSERT_TRUE(QFile::link(real, in + "/alias.wav"));

    const Result r = RunLoudmill(
        {"--batch", "--output", Bytes(out), Bytes(in), Bytes(in + "/linked/a.wav"), Bytes(real)});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(WithoutFigures(r.lines),
              QStringList{"Completed!\t" + in + "/alias.wav\t" + out + "/alias.mp3"});
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"alias.mp3"});
    EXPECT_EQ(r.errors, "1 completed, 0 failed, 0 skipped\n");
}

// A folder the user may not list and a file the user may not read. Root
// reads through any mode, so as root the program runs as "nobody", in a tree
// and a home of that user's.
TEST_F(NothingLeftOut, UnreadableFolderAndFileAreReported) {
    constexpr uid_t kNobody = 65534;
    const bool asRoot = ::geteuid() == 0;
    QTemporaryDir shared(QDir::tempPath() + "/loudmill-unreadable-XXXXXX");
    ASSERT_TRUE(shared.isValid());
    RunAs as;
    if (asRoot) {
        as = {kNobody, kNobody, shared.path() + "/home", shared.path() + "/program"};
        ASSERT_TRUE(CopyProgramInto(as.programFolder));
        in = shared.path() + "/in";
        out = shared.path() + "/out";
        for (const char* sub : {"/in", "/out", "/home/.config", "/home/.cache",
                                "/home/.local/share", "/home/.local/state", "/home/run"})
            ASSERT_TRUE(QDir().mkpath(shared.path() + sub));
        ASSERT_EQ(::chmod(Bytes(shared.path() + "/home/run").constData(), 0700), 0);
    }
    const QString good = copyIn("ok.wav");
    const QString locked = copyIn("locked/inside.wav");
    const QString secret = copyIn("secret.wav");
    if (asRoot) {
        QDirIterator all(shared.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        ASSERT_EQ(::chown(Bytes(shared.path()).constData(), kNobody, kNobody), 0);
        while (all.hasNext())
            ASSERT_EQ(::chown(Bytes(all.next()).constData(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(Bytes(in + "/locked").constData(), 0), 0);
    ASSERT_EQ(::chmod(Bytes(secret).constData(), 0), 0);

    const Result r = RunLoudmill({"--batch", "--output", Bytes(out), Bytes(in)}, as);
    ::chmod(Bytes(in + "/locked").constData(), 0755);
    EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
    EXPECT_EQ(WithoutFigures(r.lines), QStringList{"Completed!\t" + good + "\t" + out + "/ok.mp3"});
    const QList<QByteArray> errors = r.errors.split('\n');
    EXPECT_TRUE(errors.contains("Skipped: permission denied\t" + Bytes(in + "/locked")))
        << r.errors.toStdString();
    EXPECT_TRUE(errors.contains("Skipped: permission denied\t" + Bytes(secret)))
        << r.errors.toStdString();
}

struct Probe {
    QString codec;
    int sampleRate = 0;
    int bitrateKbps = 0;
    double meanDb = NAN;
};

Probe ProbeOf(const QString& path) {
    Probe probe;
    QString text;
    if (RunTool("ffprobe",
                {"-v", "error", "-select_streams", "a:0", "-show_entries",
                 "stream=codec_name,sample_rate,bit_rate", "-of", "csv=p=0", path},
                &text) != 0)
        return probe;
    const QStringList fields = text.trimmed().split(',');
    probe.codec = fields.value(0);
    probe.sampleRate = fields.value(1).toInt();
    probe.bitrateKbps = int(std::lround(fields.value(2).toDouble() / 1000.0));
    probe.meanDb = MeanVolumeDb(path);
    return probe;
}

// Every list option stored with an index outside its list converts exactly
// as the defaults do: MP3, 128 kbit/s, 48 kHz, 250 % (+8 dB), rather than an
// output without an extension or no boost at all.
TEST_F(NothingLeftOut, DamagedStoredIndexesConvertAsTheDefaults) {
    const QString source = copyIn("tone.wav");
    const auto runWith = [&](int damage) {
        // The flags on, so that each list is used; every list index is either
        // its default or damaged by `damage` places past its end (or below 0).
        RegWriteInteger(OptionsKey, OptionEntries::ChangeBitrate.valueName, 1);
        RegWriteInteger(OptionsKey, OptionEntries::ChangeSampleRate.valueName, 1);
        RegWriteInteger(OptionsKey, OptionEntries::ChangeVolume.valueName, 1);
        for (const OptionEntry* entry : AllOptionEntries()) {
            if (entry->kind != OptionKind::Index)
                continue;
            const int size = int(entry->items().size());
            const int value = damage == 0 ? entry->defaultNumber
                              : damage < 0 ? damage
                                           : size + damage - 1;
            RegWriteInteger(OptionsKey, entry->valueName, value);
        }
        const QString folder = MakeTestFolder(QStringLiteral("out-damage%1").arg(damage));
        const Result r = RunLoudmill({"--batch", "--output", Bytes(folder), Bytes(source)});
        EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
        EXPECT_EQ(r.lines.size(), 1);
        EXPECT_TRUE(r.lines.value(0).startsWith("Completed!")) << r.lines.value(0).toStdString();
        const QStringList outputs = QDir(folder).entryList(QDir::Files);
        EXPECT_EQ(outputs, QStringList{"tone.mp3"}) << "damage " << damage;
        return ProbeOf(folder + "/tone.mp3");
    };
    const Probe defaults = runWith(0);
    const double sourceDb = MeanVolumeDb(source);
    EXPECT_EQ(defaults.codec, "mp3");
    EXPECT_EQ(defaults.sampleRate, 48000);
    EXPECT_NEAR(defaults.bitrateKbps, 128, 2);
    EXPECT_NEAR(defaults.meanDb - sourceDb, 20 * std::log10(2.5), 0.5);
    for (const int damage : {1, 99, 255, -1}) {
        SCOPED_TRACE(damage);
        const Probe damaged = runWith(damage);
        EXPECT_EQ(damaged.codec, defaults.codec);
        EXPECT_EQ(damaged.sampleRate, defaults.sampleRate);
        EXPECT_EQ(damaged.bitrateKbps, defaults.bitrateKbps);
        EXPECT_NEAR(damaged.meanDb, defaults.meanDb, 0.1);
    }
}

} // namespace

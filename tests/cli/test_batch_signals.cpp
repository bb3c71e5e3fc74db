// "loudmill --batch" stopped from outside: SIGINT, SIGTERM and SIGHUP in the
// middle of a run stop it like the Stop button; a closed standard output
// stops it the same way; and the progress line shows only on a terminal.

#include "BatchProgram.h"
#include "RecordFigures.h"
#include "QStringPrinter.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program started with its standard output and standard error on the
// given descriptors (closed here once the child has them). Every descriptor
// of the test is opened close-on-exec, so that the program holds no other
// end of a pipe: a reader that closes its end is really gone.
pid_t Spawn(const QStringList& arguments, int outFd, int errFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(LoudmillPath()));
    for (const QString& argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    const size_t argc = storage.size();
    for (const QString& variable : WithoutDisplay().toStringList())
        storage.push_back(variable.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (size_t i = 0; i < storage.size(); ++i)
        (i < argc ? argv : envp).push_back(storage[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(outFd);
    ::close(errFd);
    return pid;
}

// Reads both descriptors to their end, then waits for the child; the exit
// status, or -1 when it did not exit by itself.
int Collect(pid_t pid, int outFd, int errFd, QByteArray* out, QByteArray* err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    QByteArray* into[2] = {out, err};
    int open = (outFd >= 0) + (errFd >= 0);
    while (open > 0) {
        if (::poll(fds, 2, 120000) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, n);
            } else if (n == 0 || errno != EINTR) { // a terminal's end reads as EIO
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class BatchSignalsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString media = MakeTestFolder("media");
        s_long = media + "/long.wav";
        s_short = media + "/short.wav";
        s_medium = media + "/medium.wav";
        ASSERT_TRUE(MakeTone(s_long, 400.0));
        ASSERT_TRUE(MakeTone(s_medium, 60.0));
        ASSERT_TRUE(MakeTone(s_short, 1.0));
    }
    void SetUp() override {
        const QString name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        in = MakeTestFolder("in-" + name);
        out = MakeTestFolder("out-" + name);
    }
    QString copyIn(const QString& from, const QString& name) {
        EXPECT_TRUE(QFile::copy(from, in + "/" + name));
        return in + "/" + name;
    }
    static QString s_long, s_short, s_medium;
    QString in, out;
};
QString BatchSignalsTest::s_long, BatchSignalsTest::s_short, BatchSignalsTest::s_medium;

// In the middle of converting (two at once for SIGTERM): the running files
// end "Stopped", the file never reached "Not started", the exit status tells
// the signal, and no encoder, partial output or working folder is left.
TEST_F(BatchSignalsTest, SignalsStopLikeStop) {
    const struct {
        int signal;
        int exitStatus;
        int jobs;
    } cases[] = {{SIGTERM, 143, 2}, {SIGINT, 130, 1}, {SIGHUP, 129, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        QDir(in).removeRecursively();
        QDir(out).removeRecursively();
        QDir().mkpath(in);
        QDir().mkpath(out);
        QStringList running;
        for (int i = 1; i <= c.jobs; ++i)
            running << copyIn(s_long, QStringLiteral("long%1.wav").arg(i));
        const QString waiting = copyIn(s_short, "waiting.wav");
        const QByteArray longHash = Sha1Of(running[0]);

        QProcess program;
        program.setProcessEnvironment(WithoutDisplay());
        // Through env(1), which sets the three to their defaults: the test
        // holds whether or not its own shell ignores them.
        program.start("env", QStringList{"--default-signal=HUP,INT,TERM", LoudmillPath(),
                                         "--batch", "--jobs", QString::number(c.jobs),
                                         "--output", out} +
                                 running + QStringList{waiting});
        ASSERT_TRUE(program.waitForStarted());
        const pid_t pid = pid_t(program.processId());
        QList<pid_t> encoders;
        ASSERT_TRUE(WaitUntil(
            [&] {
                encoders = EncodersOf(pid);
                return encoders.size() == c.jobs;
            },
            30000));
        ::kill(pid, c.signal);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitStatus);

        QStringList expected;
        for (const QString& path : running)
            expected << "Stopped\t" + path + "\t";
        expected << "Not started\t" + waiting + "\t";
        QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        expected.sort();
        EXPECT_EQ(lines, expected);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(errors.contains(QStringLiteral("%1 stopped, 1 not started").arg(c.jobs)))
            << errors.toStdString();

        for (const pid_t encoder : encoders)
            EXPECT_FALSE(StillRunning(encoder)) << encoder;
        EXPECT_EQ(FilesUnder(out), QStringList());
        EXPECT_EQ(Sha1Of(running[0]), longHash);
        EXPECT_EQ(WorkFoldersLeft(), QStringList());
    }
}

// A signal the parent left ignored stays ignored: nohup's SIGHUP (the
// terminal closed) and a background job's SIGINT (Ctrl+C meant for the
// foreground) reach the program and its encoder in the middle of a file,
// and the run still completes. env(1) ignores the signal before it starts
// the program, as nohup and the shell do.
TEST_F(BatchSignalsTest, IgnoredSignalsStayIgnored) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGHUP, "HUP"}, {SIGINT, "INT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const QString source = in + "/medium-" + c.name + ".wav";
        ASSERT_TRUE(QFile::copy(s_medium, source));
        QProcess program;
        program.setProcessEnvironment(WithoutDisplay());
        program.start("env", {QStringLiteral("--ignore-signal=") + c.name, LoudmillPath(),
                              "--batch", "--jobs", "1", "--output", out, source});
        ASSERT_TRUE(program.waitForStarted());
        const pid_t pid = pid_t(program.processId());
        QList<pid_t> encoders;
        ASSERT_TRUE(WaitUntil(
            [&] {
                encoders = EncodersOf(pid);
                return !encoders.isEmpty();
            },
            30000));
        ::kill(pid, c.signal);
        for (const pid_t encoder : encoders)
            ::kill(encoder, c.signal);
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
        EXPECT_EQ(WithoutFigure(QString::fromUtf8(program.readAllStandardOutput())),
                  "Completed!\t" + source + "\t" + out + "/medium-" + c.name + ".mp3\n");
        EXPECT_EQ(FilesUnder(out), QStringList{QStringLiteral("medium-%1.mp3").arg(c.name)});
    }
}

// The reader of standard output went away (as "| head -1" does): the run
// stops as for SIGPIPE, exit 141, the finished file kept, nothing else begun.
TEST_F(BatchSignalsTest, ClosedOutputStops) {
    const QString first = copyIn(s_short, "a.wav");
    copyIn(s_short, "b.wav");
    copyIn(s_short, "c.wav");
    int outPipe[2], errPipe[2];
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    const pid_t pid = Spawn({"--batch", "--jobs", "1", "--output", out, in + "/a.wav",
                             in + "/b.wav", in + "/c.wav"},
                            outPipe[1], errPipe[1]);
    ASSERT_GT(pid, 0);
    ::close(outPipe[0]);
    QByteArray ignored, errors;
    const int status = Collect(pid, -1, errPipe[0], &ignored, &errors);
    EXPECT_EQ(status, 141) << errors.toStdString();
    EXPECT_TRUE(errors.contains("1 completed, 0 failed, 0 skipped, 2 not started"))
        << errors.toStdString();
    EXPECT_EQ(FilesUnder(out), QStringList{"a.mp3"});
    EXPECT_GT(QFileInfo(out + "/a.mp3").size(), 0);
    EXPECT_EQ(WorkFoldersLeft(), QStringList());
    EXPECT_TRUE(QFile::exists(first));
}

// The program run with its standard error on a terminal; its exit status,
// what it wrote on standard output and what the terminal showed.
int RunOnTerminal(const QStringList& arguments, QByteArray* records, QByteArray* screen) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return -2;
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int outPipe[2];
    if (terminal < 0 || ::pipe2(outPipe, O_CLOEXEC) != 0)
        return -2;
    const pid_t pid = Spawn(arguments, outPipe[1], terminal);
    if (pid <= 0)
        return -2;
    return Collect(pid, outPipe[0], master, records, screen);
}

// On a terminal the progress is redrawn on standard error; into a pipe
// there is none, only the summary; standard output holds records either way.
TEST_F(BatchSignalsTest, ProgressOnlyOnATerminal) {
    const QString a = copyIn(s_short, "a.wav");
    const QString b = copyIn(s_short, "b.wav");
    const QStringList arguments{"--batch", "--jobs", "1", "--output", out, a, b};

    QByteArray records, screen;
    EXPECT_EQ(RunOnTerminal(arguments, &records, &screen), 0) << screen.toStdString();
    EXPECT_TRUE(screen.contains("\r0 of 2 files, 0 %, 0:00 elapsed")) << screen.toStdString();
    EXPECT_TRUE(screen.contains("2 of 2 files, 100 %")) << screen.toStdString();
    EXPECT_TRUE(screen.contains("2 completed, 0 failed, 0 skipped")) << screen.toStdString();
    EXPECT_EQ(WithoutFigures(QString::fromUtf8(records).split('\n', Qt::SkipEmptyParts)),
              QStringList({"Completed!\t" + a + "\t" + out + "/a.mp3",
                           "Completed!\t" + b + "\t" + out + "/b.mp3"}));

    QDir(out).removeRecursively();
    const BatchResult piped = RunLoudmill(arguments);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.errors, "2 completed, 0 failed, 0 skipped\n");
    EXPECT_EQ(piped.lines().size(), 2);
}

// The progress line counts the files in the form the language gives their
// number: "1 file", "из 1 файла", "из 2 файлов", "z 2 plików".
TEST_F(BatchSignalsTest, ProgressTakesThePluralFormOfTheLanguage) {
    const QString a = copyIn(s_short, "a.wav");
    const QString b = copyIn(s_short, "b.wav");
    const struct {
        const char* lang;
        QStringList files;
        const char* start;
        const char* end;
    } cases[] = {
        {nullptr, {a}, "\r0 of 1 file, 0 %, 0:00 elapsed", "1 of 1 file, 100 %"},
        {"ru", {a}, "\r0 из 1 файла, 0\u00A0%, прошло 0:00", "1 из 1 файла, 100\u00A0%"},
        {"ru", {a, b}, "\r0 из 2 файлов, 0\u00A0%, прошло 0:00", "2 из 2 файлов, 100\u00A0%"},
        {"pl", {a, b}, "\r0 z 2 plików, 0%, upłynęło 0:00", "2 z 2 plików, 100%"},
        {"de", {a}, "\r0 von 1 Datei, 0\u00A0%, 0:00 vergangen", "1 von 1 Datei, 100\u00A0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.lang ? c.lang : "").arg(c.files.size()).toStdString());
        QStringList arguments{"--batch", "--jobs", "1", "--if-exists", "replace", "--output", out};
        if (c.lang)
            arguments << "--lang" << c.lang;
        QByteArray records, screen;
        EXPECT_EQ(RunOnTerminal(arguments + c.files, &records, &screen), 0)
            << screen.toStdString();
        EXPECT_TRUE(screen.contains(QByteArray(c.start))) << screen.toStdString();
        EXPECT_TRUE(screen.contains(QByteArray(c.end))) << screen.toStdString();
    }
}

} // namespace

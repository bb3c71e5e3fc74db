// One window per user: the file arguments of a window start, and a later
// start of the real program handing its files to the one already open
// (the one open here is this test's own listener, or a real first program).

#include "TestEnvironment.h"
#include "gui/HandedPaths.h"
#include "gui/SingleInstance.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another user's ids, for the ends of the socket played by someone else:
// "nobody", taken on by a forked child. Nothing where this test cannot do
// that (it does not run as root).
struct OtherUser {
    uid_t uid;
    gid_t gid;
};
std::optional<OtherUser> Nobody() {
    if (::geteuid() != 0)
        return std::nullopt;
    const passwd* entry = ::getpwnam("nobody");
    if (!entry || entry->pw_uid == 0)
        return std::nullopt;
    return OtherUser{entry->pw_uid, entry->pw_gid};
}

// In a forked child, for good: only calls that are safe after fork.
bool BecomeUser(const OtherUser& user) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
}

bool AddressOf(const QString& path, sockaddr_un* address) {
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= qsizetype(sizeof address->sun_path))
        return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

// Reads from `fd` until the other end closes it or nothing comes for
// 20 s; the number of bytes.
long DrainCount(int fd) {
    long total = 0;
    char buffer[4096];
    pollfd wait{fd, POLLIN, 0};
    while (::poll(&wait, 1, 20000) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

// The child's one report on the pipe, read in this test's event loop so
// that an in-process server keeps answering meanwhile; -1 when none came.
long ReportFrom(int fd) {
    long value = -1;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            pollfd wait{fd, POLLIN, 0};
            return ::poll(&wait, 1, 0) > 0 && ::read(fd, &value, sizeof value) == sizeof value;
        },
        30000));
    return value;
}

// Ends a child this test forked and collects it.
void EndChild(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Sends `message` to the server as a client of this user and waits until the
// server has closed the connection; what it answered.
QByteArray Exchange(const QString& name, const QByteArray& message, bool closeAfter = false) {
    QLocalSocket client;
    client.connectToServer(name);
    if (!client.waitForConnected(5000))
        return "(no connection)";
    client.write(message);
    if (closeAfter) {
        static_cast<void>(QTest::qWaitFor([&] { return client.bytesToWrite() == 0; }, 20000));
        client.disconnectFromServer();
        QTest::qWait(100);
        return client.readAll();
    }
    QByteArray answer;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            answer += client.readAll();
            return client.state() == QLocalSocket::UnconnectedState;
        },
        30000));
    return answer + client.readAll();
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    static QString Program() { return GetAppFolder() + "loudmill"; }

private slots:
    void pathArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("none") << QStringList{"loudmill"} << QStringList{};
        QTest::newRow("files") << QStringList{"loudmill", "a.mp3", "b.ogg"}
                               << QStringList{"a.mp3", "b.ogg"};
        QTest::newRow("options left out") << QStringList{"loudmill", "--lang", "x.mp3", "-v"}
                                          << QStringList{"x.mp3"};
        QTest::newRow("after --, all are paths")
            << QStringList{"loudmill", "--", "-odd.mp3", "--"} << QStringList{"-odd.mp3", "--"};
        QTest::newRow("empty left out") << QStringList{"loudmill", "", "c.wav"}
                                        << QStringList{"c.wav"};
    }
    void pathArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        QCOMPARE(PathArguments(arguments), paths);
    }

    // Per user: the user's id in the name, in the user's runtime folder.
    void theNameIsTheUsers() {
        const QString name = SingleInstance::DefaultServerName();
        QVERIFY(name.contains(QString::number(getuid())));
        QCOMPARE(QFileInfo(name).absolutePath(),
                 QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).absolutePath());
    }

    // The socket's folder is one only this user can enter: the runtime
    // folder when it is such a folder, else one of the user's own under the
    // cache folder, made 0700; when that is not private either, there is no
    // socket at all and every start opens its own window.
    void theFolderIsPrivate_data() {
        QTest::addColumn<QString>("runtime"); // how XDG_RUNTIME_DIR is set up
        QTest::addColumn<QString>("cacheRun"); // how <cache>/Loudmill/run is
        QTest::addColumn<QString>("expected"); // "runtime", "cache" or "none"
        QTest::newRow("runtime private") << "private" << "missing" << "runtime";
        QTest::newRow("no runtime") << "unset" << "missing" << "cache";
        QTest::newRow("runtime relative") << "relative" << "missing" << "cache";
        QTest::newRow("runtime open to others") << "0755" << "missing" << "cache";
        QTest::newRow("runtime a link") << "link" << "missing" << "cache";
        QTest::newRow("runtime another user's") << "nobody" << "missing" << "cache";
        QTest::newRow("cache folder kept") << "unset" << "private" << "cache";
        QTest::newRow("cache folder open to others") << "unset" << "0777" << "none";
        QTest::newRow("cache folder a link") << "unset" << "link" << "none";
        QTest::newRow("cache folder another user's") << "unset" << "nobody" << "none";
    }
    void theFolderIsPrivate() {
        QFETCH(QString, runtime);
        QFETCH(QString, cacheRun);
        QFETCH(QString, expected);
        const std::optional<OtherUser> nobody = Nobody();
        if ((runtime == "nobody" || cacheRun == "nobody") && !nobody)
            QSKIP("giving a folder to another user needs root");
        const QString base = MakeTestFolder("places");
        const QString runFolder = base + "/run";
        const QString cache = base + "/cache";
        const QString cacheRunFolder = cache + "/Loudmill/run";
        const QString privateTarget = base + "/target";
        QVERIFY(QDir().mkpath(privateTarget));
        QVERIFY(QFile::setPermissions(privateTarget, QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner));
        const auto makeFolder = [&](const QString& path, const QString& how) {
            QDir().mkpath(QFileInfo(path).path());
            if (how == "link")
                return QFile::link(privateTarget, path);
            if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
                return false;
            const QByteArray bytes = QFile::encodeName(path);
            if (how == "0755" || how == "0777")
                return ::chmod(bytes.constData(), how == "0755" ? 0755 : 0777) == 0;
            if (how == "nobody")
                return ::chown(bytes.constData(), nobody->uid, nobody->gid) == 0;
            return true;
        };
        if (runtime != "unset" && runtime != "relative")
            QVERIFY(makeFolder(runFolder, runtime));
        if (cacheRun != "missing")
            QVERIFY(makeFolder(cacheRunFolder, cacheRun));

        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        if (runtime == "unset")
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime == "relative" ? "run" : runFolder));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const QString name = SingleInstance::DefaultServerName();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("XDG_CACHE_HOME", savedCache);

        const QString socketName = QStringLiteral("loudmill-%1.socket").arg(getuid());
        if (expected == "none") {
            QCOMPARE(name, QString());
            // No socket: no hand-off is tried, none is listened for.
            QVERIFY(!SingleInstance(name).handOff({"/x.mp3"}));
            QVERIFY(!SingleInstance(name).listen());
            return;
        }
        QCOMPARE(name, (expected == "runtime" ? runFolder : cacheRunFolder) + "/" + socketName);
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(QFileInfo(name).path()).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(st.st_mode & 077, 0u);
    }

    // The socket only its user can open; one left by a crashed program (a
    // file, or a socket nobody listens on any more) is replaced; with nobody
    // listening, a start opens its own window.
    void listenerBasics() {
        const QString name = MakeTestFolder("sockets") + "/one.socket";
        QVERIFY(!SingleInstance(name).handOff({"x.mp3"}));
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        {
            SingleInstance listener(name);
            QVERIFY(listener.listen());
        }
        QVERIFY(!QFileInfo::exists(name)); // the listener's end takes it away
        sockaddr_un address {};
        QVERIFY(AddressOf(name, &address));
        const int dead = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(dead >= 0);
        QCOMPARE(::bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(dead);
        QVERIFY(QFileInfo::exists(name));
        QVERIFY(!SingleInstance(name).handOff({"x.mp3"}));
        SingleInstance listener(name);
        QVERIFY(listener.listen());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup |
                                          QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(name).permissions() & others, QFile::Permissions());
    }

    // What a client sends is read as paths only as far as it is a list our
    // own program sends: other lines are dropped, a list past the limits or
    // without its end line is not taken at all, and only a list that ended
    // is answered.
    void messagesAreBoundedAndChecked_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QList<QStringList>>("received");
        QTest::newRow("a list") << QByteArray("/a/x.mp3\n/b/y ö.ogg\n\n") << false << true
                                << QList<QStringList>{{"/a/x.mp3", "/b/y ö.ogg"}};
        QTest::newRow("an empty list raises the window")
            << QByteArray("\n") << false << true << QList<QStringList>{{}};
        static const char garbage[] = "relative.mp3\n/a/x.mp3\n/bad\xff\xfe.mp3\n/with\0nul.mp3\n"
                                      "/cut\xc3\n/b/y.ogg\n\nafter the end\n\n";
        QTest::newRow("garbage lines dropped")
            << QByteArray(garbage, sizeof garbage - 1) << false << true
            << QList<QStringList>{{"/a/x.mp3", "/b/y.ogg"}};
        QTest::newRow("only garbage changes nothing")
            << QByteArray("x.mp3\n\xff\n\n") << false << true << QList<QStringList>{};
        QTest::newRow("no end line") << QByteArray("/a/x.mp3\n") << true << false
                                     << QList<QStringList>{};
        QStringList most;
        QByteArray mostMessage;
        for (int i = 0; i < HandedPathsReader::kMaxPaths; ++i) {
            most << QStringLiteral("/p/%1.mp3").arg(i);
            mostMessage += most.last().toUtf8() + '\n';
        }
        QTest::newRow("as many paths as allowed")
            << mostMessage + '\n' << false << true << QList<QStringList>{most};
        QTest::newRow("one path too many")
            << mostMessage + "/p/more.mp3\n\n" << false << false << QList<QStringList>{};
        QTest::newRow("too many bytes, no line end")
            << QByteArray(HandedPathsReader::kMaxBytes + 4096, 'a') << false << false
            << QList<QStringList>{};
        QTest::newRow("too many bytes in lines")
            << QByteArray("/") + QByteArray(HandedPathsReader::kMaxBytes, 'a') + "\n\n" << false
            << false << QList<QStringList>{};
    }
    void messagesAreBoundedAndChecked() {
        QFETCH(QByteArray, message);
        QFETCH(bool, closeAfter);
        QFETCH(bool, answered);
        QFETCH(QList<QStringList>, received);
        const QString name = MakeTestFolder("messages") + "/m.socket";
        SingleInstance listener(name);
        QVERIFY(listener.listen());
        QSignalSpy spy(&listener, &SingleInstance::pathsReceived);
        const QByteArray answer = Exchange(name, message, closeAfter);
        QCOMPARE(answer, answered ? QByteArray("ok\n") : QByteArray());
        QTest::qWait(50);
        QList<QStringList> got;
        for (const QList<QVariant>& call : spy)
            got << call.first().toStringList();
        QCOMPARE(got, received);
        // The listener goes on answering.
        QCOMPARE(Exchange(name, "/after.mp3\n\n"), QByteArray("ok\n"));
    }

    // A start with more than a message may hold does not try: it opens its
    // own window with all of them.
    void aListPastTheLimitIsNotHanded() {
        const QString name = MakeTestFolder("limit") + "/l.socket";
        SingleInstance listener(name);
        QVERIFY(listener.listen());
        QSignalSpy connected(listener.findChild<QLocalServer*>(), &QLocalServer::newConnection);
        QStringList many;
        for (int i = 0; i <= HandedPathsReader::kMaxPaths; ++i)
            many << QStringLiteral("/p/%1.mp3").arg(i);
        QVERIFY(!SingleInstance(name).handOff(many));
        QVERIFY(!SingleInstance(name).handOff({"/a\nb.mp3"}));
        QCOMPARE(connected.size(), 0);
    }

    // A client that connects and says nothing holds nobody up: a real start
    // meanwhile hands its files over, and the silent one is dropped.
    void aSilentClientIsDropped() {
        const QString folder = MakeTestFolder("silent");
        SingleInstance listener;
        listener.setClientTimeout(4000);
        QVERIFY(listener.listen());
        QSignalSpy received(&listener, &SingleInstance::pathsReceived);
        QLocalSocket silent;
        silent.connectToServer(listener.serverName());
        QVERIFY(silent.waitForConnected(5000));
        QProcess second;
        second.setWorkingDirectory(folder);
        second.start(Program(), {"a.mp3"});
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
        QCOMPARE(received.first().first().toStringList(), QStringList{folder + "/a.mp3"});
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 20000);
        QVERIFY(silent.readAll().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), 0);
    }

    // Someone else listening at the socket's place (put there by a program of
    // another user): the real second start hands it nothing and opens its
    // own window, which then listens there itself.
    void aSquatterOfAnotherUserGetsNothing() {
        const std::optional<OtherUser> nobody = Nobody();
        if (!nobody)
            QSKIP("a listener of another user needs root to start it");
        const QString place = SingleInstance::DefaultServerName();
        QFile::remove(place);
        sockaddr_un address {};
        QVERIFY(AddressOf(place, &address));
        int report[2];
        QCOMPARE(::pipe2(report, O_CLOEXEC), 0);
        const pid_t squatter = ::fork();
        QVERIFY(squatter >= 0);
        if (squatter == 0) {
            // Bound here (only root reaches the folder), then listening as
            // nobody: the kernel gives a client nobody's id for this end.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(10);
            if (::chown(address.sun_path, nobody->uid, nobody->gid) != 0 ||
                ::chmod(address.sun_path, 0777) != 0 || !BecomeUser(*nobody) ||
                ::listen(fd, 8) != 0)
                ::_exit(11);
            const int client = ::accept(fd, nullptr, nullptr);
            [[maybe_unused]] ssize_t n = ::send(client, "ok\n", 3, MSG_NOSIGNAL);
            const long got = DrainCount(client);
            n = ::write(report[1], &got, sizeof got);
            ::_exit(0);
        }
        ::close(report[1]);
        const QString folder = MakeTestFolder("squatted");
        QVERIFY(WriteTestFile(folder + "/secret-plans.wav", "not for others"));
        QProcess second;
        second.setWorkingDirectory(folder);
        second.start(Program(), {"secret-plans.wav"});
        QVERIFY(second.waitForStarted());
        QCOMPARE(ReportFrom(report[0]), 0L);
        ::close(report[0]);
        EndChild(squatter);
        // Its own window took the place over.
        struct stat st {};
        QTRY_VERIFY_WITH_TIMEOUT(::lstat(QFile::encodeName(place).constData(), &st) == 0 &&
                                     S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid(),
                                 20000);
        QCOMPARE(second.state(), QProcess::Running);
        second.terminate();
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
    }

    // A client of another user (the socket opened to it by mistake) is not
    // read and not answered.
    void aClientOfAnotherUserIsIgnored() {
        const std::optional<OtherUser> nobody = Nobody();
        if (!nobody)
            QSKIP("a client of another user needs root to start it");
        QTemporaryDir reachable(QDir::tempPath() + "/loudmill-peer-XXXXXX");
        QVERIFY(reachable.isValid());
        QCOMPARE(::chmod(QFile::encodeName(reachable.path()).constData(), 0711), 0);
        const QString name = reachable.path() + "/open.socket";
        SingleInstance listener(name);
        QVERIFY(listener.listen());
        QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0777), 0);
        QSignalSpy received(&listener, &SingleInstance::pathsReceived);
        sockaddr_un address {};
        QVERIFY(AddressOf(name, &address));
        int report[2];
        QCOMPARE(::pipe2(report, O_CLOEXEC), 0);
        const pid_t client = ::fork();
        QVERIFY(client >= 0);
        if (client == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || !BecomeUser(*nobody) ||
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(10);
            const char message[] = "/tmp/planted.wav\n\n";
            [[maybe_unused]] ssize_t n = ::send(fd, message, sizeof message - 1, MSG_NOSIGNAL);
            const long answer = DrainCount(fd);
            n = ::write(report[1], &answer, sizeof answer);
            ::_exit(0);
        }
        ::close(report[1]);
        QCOMPARE(ReportFrom(report[0]), 0L);
        ::close(report[0]);
        EndChild(client);
        QTest::qWait(50);
        QCOMPARE(received.size(), 0);
        // This user is still served.
        QCOMPARE(Exchange(name, "/mine.mp3\n\n"), QByteArray("ok\n"));
        QCOMPARE(received.size(), 1);
    }

    // The real program, started while one is open, hands over its files as
    // absolute paths and ends with 0.
    void aSecondStartHandsItsFilesOver() {
        const QString folder = MakeTestFolder("second");
        SingleInstance listener;
        QVERIFY(listener.listen());
        QSignalSpy received(&listener, &SingleInstance::pathsReceived);
        QProcess second;
        second.setWorkingDirectory(folder);
        second.start(Program(), {"a.mp3", "sub/b.ogg"});
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
        // Events go on while waiting: the listener's answer is written by
        // this event loop, and the second program waits for it.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(received.first().first().toStringList(),
                 (QStringList{folder + "/a.mp3", folder + "/sub/b.ogg"}));
    }

    // Two real programs: the first opens its window and listens, the second
    // gives it its file and ends at once, leaving the first open.
    void twoRealStarts() {
        const QString folder = MakeTestFolder("two");
        for (const char* name : {"a.mp3", "b.ogg"})
            QFile(folder + "/" + name).open(QIODevice::WriteOnly);
        QProcess first;
        first.setWorkingDirectory(folder);
        first.start(Program(), {"a.mp3"});
        QVERIFY(first.waitForStarted());
        // The first is listening once its socket is there.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SingleInstance::DefaultServerName()), 20000);
        QProcess second;
        second.setWorkingDirectory(folder);
        second.start(Program(), {"b.ogg"});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
    }
};

int main(int argc, char** argv) {
    SetUpTestEnvironment();
    QCoreApplication app(argc, argv);
    SingleInstanceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_single_instance.moc"

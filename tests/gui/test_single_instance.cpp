// One window per user: the file arguments of a window start, and a later
// start of the real program handing its files to the one already open
// (the one open here is this test's own listener, or a real first program).

#include "TestEnvironment.h"
#include "gui/SingleInstance.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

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

    // The socket only its user can open; one left by a crashed program is
    // replaced; with nobody listening, a start opens its own window.
    void listenerBasics() {
        const QString name = MakeTestFolder("sockets") + "/one.socket";
        QVERIFY(!SingleInstance(name).handOff({"x.mp3"}));
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance listener(name);
        QVERIFY(listener.listen());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup |
                                          QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(name).permissions() & others, QFile::Permissions());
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

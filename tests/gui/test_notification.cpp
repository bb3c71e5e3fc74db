// The end-of-run notification: nothing without a bus or without a service
// (and nothing waits), delivery to a service on a private session bus that
// the test starts, and the window's texts.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "gui/DesktopNotification.h"
#include "gui/MainWindow.h"
#include "texts/InterfaceLanguage.h"
#include "platform/Folders.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// A stand-in for the desktop's notification service.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received; // "summary|body"
public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        Q_UNUSED(appName);
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        received << summary + "|" + body;
        return uint(received.size());
    }
};

class NotificationTest : public QObject {
    Q_OBJECT

    QProcess m_bus;

private slots:
    void cleanupTestCase() {
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.kill();
            m_bus.waitForFinished();
        }
    }

    void withoutABusNothingHappens() {
        QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
        QVERIFY(!ShowDesktopNotification("title", "body"));
        TestMainWindow form; // not shown, so not the active window: it would notify
        form.notifyRunEnded(2, 1);
    }

    void windowSaysWhatEndedUnlessItIsWatched() {
        QStringList sent;
        TestMainWindow form;
        form.setNotifier([&sent](const QString& title, const QString& body) {
            sent << title + "|" + body;
            return true;
        });
        form.notifyRunEnded(3, 1);
        form.notifyRunEnded(5, 0);
        QCOMPARE(sent, QStringList({"Conversion finished|Completed: 3\nFailed: 1",
                                    "Conversion finished|Completed: 5"}));

        // A full-width colon carries its own space; the others take a blank.
        sent.clear();
        form.language().setFile(LanguageFilePath(QString::fromUtf8("简体中文")));
        form.notifyRunEnded(2, 1);
        form.language().setFile(LanguageFilePath(QString::fromUtf8("Русский")));
        form.notifyRunEnded(4, 0);
        form.language().setFile(QString());
        QCOMPARE(sent, QStringList({QString::fromUtf8("转换完成|已完成：2\n失败：1"),
                                    QString::fromUtf8("Конвертация завершена|Успешно: 4")}));
        sent.clear();

        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.notifyRunEnded(1, 0);
        QVERIFY(sent.isEmpty());
    }

    void reachesAServiceOnlyWhenOneRuns() {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/bus";
        QDir().mkpath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        m_bus.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address",
                             "--address=unix:path=" + socket});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY(m_bus.canReadLine()); // the address, once it listens

        // A bus, but no service: sent nowhere, and nothing started for it.
        QVERIFY(ShowDesktopNotification("first", "no one listens"));

        QDBusConnection service =
            QDBusConnection::connectToBus("unix:path=" + socket, "test-notification-service");
        QVERIFY(service.isConnected());
        FakeNotifications fake;
        QVERIFY(service.registerObject("/org/freedesktop/Notifications", &fake,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService("org.freedesktop.Notifications"));

        // Both go out on one connection in order: had the first been sent,
        // it would arrive before the second.
        QVERIFY(ShowDesktopNotification("second", "Completed: 2"));
        QTRY_COMPARE(fake.received, QStringList{"second|Completed: 2"});
        QDBusConnection::disconnectFromBus("test-notification-service");
    }
};

LOUDMILL_QTEST_MAIN(NotificationTest)

#include "test_notification.moc"

#include "gui/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kConnectionName = "loudmill-notifications";

// The session bus, without the fallbacks of the bus library: with no address
// set it would try to launch a bus of its own, which is not ours to do.
QDBusConnection SessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return QDBusConnection::sessionBus();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + "/bus";
    if (runtime.isEmpty() || !QFileInfo::exists(socket))
        return QDBusConnection(QString());
    QDBusConnection bus(kConnectionName);
    if (bus.isConnected())
        return bus;
    // A connection that failed earlier keeps its name; a bus started since
    // then is only reached through a new one.
    QDBusConnection::disconnectFromBus(kConnectionName);
    return QDBusConnection::connectToBus("unix:path=" + socket, kConnectionName);
}

} // namespace

bool ShowDesktopNotification(const QString& title, const QString& body) {
    QDBusConnection bus = SessionBus();
    if (!bus.isConnected())
        return false;

    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
    hasOwner << QString::fromLatin1(kService);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(hasOwner));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [bus, title, body](QDBusPendingCallWatcher* call) mutable {
                         call->deleteLater();
                         const QDBusPendingReply<bool> owned = *call;
                         if (owned.isError() || !owned.value())
                             return;
                         QDBusMessage notify =
                             QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
                         notify << QString("Loudmill") << uint(0) << QString("loudmill") << title
                                << body << QStringList() << QVariantMap() << int(-1);
                         // Between the question and now the service may have
                         // gone; it must not be started for us then.
                         notify.setAutoStartService(false);
                         bus.send(notify);
                     });
    return true;
}

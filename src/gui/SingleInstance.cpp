/*
 * Passes file paths from a later start to the running instance over a local socket. handOff()
 * sends one path per line and an empty line, then waits for "ok"; in the running instance
 * readConnection() collects the lines, answers and emits pathsReceived(). Try handOff() first and
 * listen() only when it fails, because listen() removes a socket whose name it cannot take.
 */
#include "gui/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

// The limit of each wait, not of the whole: handOff() has three in a row and can block for about 9
// seconds.
constexpr int kWaitMs = 3000;

// One path per line, UTF-8; a path holding a line break cannot be given.
QByteArray Encode(const QStringList& paths) {
    QByteArray data;
    for (const QString& path : paths) {
        if (path.contains('\n'))
            continue;
        data += path.toUtf8() + '\n';
    }
    return data;
}

} // namespace

QString SingleInstance::DefaultServerName() {
    const QString name = QString("loudmill-%1").arg(getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name + ".socket");
    return name;
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_name(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOff(const QStringList& paths) const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    QStringList absolute;
    for (const QString& path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    socket.write(Encode(absolute));
    socket.write("\n"); // an empty line ends the list
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    // The answer says the list was read, so nothing is lost when this ends.
    return socket.waitForReadyRead(kWaitMs) && socket.readAll().startsWith("ok");
}

bool SingleInstance::listen() {
    if (!m_server) {
        m_server = new QLocalServer(this);
        // Only this user may connect.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    }
    if (m_server->isListening())
        return true;
    if (m_server->listen(m_name))
        return true;
    // Nobody answered handOff(), so a socket there is left from a crash.
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void SingleInstance::readConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A list may arrive in pieces, so what has come so far is kept on its own socket
            // between signals.
            QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
            socket->setProperty("buffered", buffered);
            // "/m/a.mp3" arrives as "/m/a.mp3\n" and "\n", ending in two line breaks; an empty
            // list is a single "\n".
            if (!buffered.endsWith("\n\n") && buffered != "\n")
                return;
            QStringList paths;
            for (const QByteArray& line : buffered.split('\n'))
                if (!line.isEmpty())
                    paths << QString::fromUtf8(line);
            socket->setProperty("buffered", QByteArray());
            // Answered before the signal is emitted, so that slow slots do not use up the sender's
            // waiting time.
            socket->write("ok\n");
            socket->flush();
            emit pathsReceived(paths);
        });
    }
}

QStringList PathArguments(const QStringList& arguments) {
    QStringList paths;
    bool optionsEnded = false;
    // Starts at 1 to pass over the program's name. The arguments "-x a.mp3 -- -b.mp3" give "a.mp3"
    // and "-b.mp3".
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith('-'))
            continue;
        if (!argument.isEmpty())
            paths << argument;
    }
    return paths;
}

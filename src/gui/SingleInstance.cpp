#include "gui/SingleInstance.h"

#include "gui/HandedPaths.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 3000;
// Starts being read at the same moment; more are turned away at once.
constexpr int kMaxClients = 16;
constexpr qsizetype kReadChunk = 64 * 1024;

} // namespace

bool PeerIsThisUser(qintptr socketDescriptor) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (socketDescriptor < 0 ||
        ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}

QString SingleInstance::DefaultServerName() {
    const QString folder = platform::PrivateRuntimeFolder();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QString("loudmill-%1.socket").arg(getuid()));
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_name(std::move(serverName)) {}

SingleInstance::~SingleInstance() {
    // The server's clients count themselves out as they go: gone while this
    // object is whole. Closing the server removes the socket file.
    delete m_server;
}

bool SingleInstance::handOff(const QStringList& paths) const {
    if (m_name.isEmpty())
        return false;
    QStringList absolute;
    for (const QString& path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    const QByteArray message = HandOffMessage(absolute);
    if (message.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    // Whoever listens there must be this user before a single path goes out.
    if (!PeerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    // The answer says the list was read, so nothing is lost when this ends.
    return socket.waitForReadyRead(kWaitMs) && socket.readAll().startsWith("ok");
}

bool SingleInstance::listen() {
    if (m_name.isEmpty())
        return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        // Only this user may connect.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    }
    if (m_server->isListening())
        return true;
    if (m_server->listen(m_name))
        return true;
    // Nobody of this user answered handOff(), so a socket there is left from
    // a crash, or is someone else's in a folder that is ours.
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_clients >= kMaxClients || !PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_clients;
        connect(socket, &QObject::destroyed, this, [this] { --m_clients; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->setReadBufferSize(kReadChunk);
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        QTimer::singleShot(m_clientTimeoutMs, socket, drop);
        auto reader = std::make_shared<HandedPathsReader>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader, drop] {
            if (reader->state() != HandedPathsReader::State::Reading)
                return; // answered; what else it sends is not read
            QByteArray chunk;
            while (socket->bytesAvailable() > 0) {
                chunk = socket->read(kReadChunk);
                if (chunk.isEmpty())
                    break;
                switch (reader->feed(chunk.constData(), chunk.size())) {
                case HandedPathsReader::State::Reading:
                    continue;
                case HandedPathsReader::State::Refused:
                    drop();
                    return;
                case HandedPathsReader::State::Complete:
                    socket->write("ok\n");
                    socket->flush();
                    socket->disconnectFromServer();
                    // A list whose every line was dropped changes nothing.
                    if (!reader->paths().isEmpty() || reader->dropped() == 0)
                        emit pathsReceived(reader->paths());
                    return;
                }
            }
        });
    }
}

QStringList PathArguments(const QStringList& arguments) {
    QStringList paths;
    bool optionsEnded = false;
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

#pragma once

// One window per user: the first Loudmill started listens on a local socket
// of the user's own; a later start hands its files to it and ends, so that
// "Open with Loudmill" in a file manager adds to the open list.
//
// Nobody else may listen there or talk to it: the socket lies in a folder only
// the user can enter (platform::PrivateRuntimeFolder), and each end checks
// the other's user id from the kernel (SO_PEERCRED) before it trusts it. A
// peer of another user is not answered, and a start that meets one opens its
// own window. Messages are bounded and read as they come (HandedPaths).

#include <QObject>
#include <QStringList>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket for this user, with the user's id in the name, in a folder
    // only the user can enter; empty when there is no such folder (then
    // every start opens its own window).
    static QString DefaultServerName();

    explicit SingleInstance(QString serverName = DefaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Gives the paths (made absolute against this process's folder) to a
    // running instance of this user. False when none answers, when the one
    // listening is another user's, or the list is past the message's limits:
    // this one should open.
    bool handOff(const QStringList& paths) const;
    // Starts answering later starts; a socket left by an instance that died
    // (or put there by someone else) is replaced. False when the socket
    // cannot be made (the window still opens, it just cannot receive files).
    bool listen();

    // How long a start may take from connecting to its list's end line; one
    // that takes longer is dropped, so a silent client holds nothing up.
    void setClientTimeout(int milliseconds) { m_clientTimeoutMs = milliseconds; }

    const QString& serverName() const { return m_name; }

signals:
    // Paths another start handed over, absolute.
    void pathsReceived(const QStringList& paths);

private:
    void acceptConnections();

    QString m_name;
    QLocalServer* m_server = nullptr;
    int m_clientTimeoutMs = 10000;
    int m_clients = 0;
};

// Whether the process at the other end of a connected local socket runs as
// this process's user, as the kernel says.
bool PeerIsThisUser(qintptr socketDescriptor);

// The file and folder arguments of a window start: every argument after the
// program's name that is not an option ("-x", "--x"); after "--" all are.
QStringList PathArguments(const QStringList& arguments);

#pragma once

// One window per user: the first Loudmill started listens on a local socket
// of the user's own; a later start hands its files to it and ends, so that
// "Open with Loudmill" in a file manager adds to the open list.

#include <QObject>
#include <QStringList>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket's name for this user: under $XDG_RUNTIME_DIR when there is
    // one (a folder only the user can open), else Qt's default place, with
    // the user's id in the name either way.
    static QString DefaultServerName();

    explicit SingleInstance(QString serverName = DefaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Gives the paths (made absolute against this process's folder) to a
    // running instance. False when none answers: this one should open.
    bool handOff(const QStringList& paths) const;
    // Starts answering later starts; a socket left by an instance that died
    // is replaced. False when the socket cannot be made (the window still
    // opens, it just cannot receive files).
    bool listen();

    const QString& serverName() const { return m_name; }

signals:
    // Paths another start handed over, absolute.
    void pathsReceived(const QStringList& paths);

private:
    void readConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};

// The file and folder arguments of a window start: every argument after the
// program's name that is not an option ("-x", "--x"); after "--" all are.
QStringList PathArguments(const QStringList& arguments);

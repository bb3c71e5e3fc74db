#pragma once

// The real program started as a script starts it: no display, the test's
// temporary HOME and XDG folders (inherited), its output collected.

#include "TestEnvironment.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <functional>
#include <sys/types.h>
#include <ostream>

// Texts in a failure message.
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << text.toStdString();
}

struct BatchResult {
    int exitCode = -1; // -1: did not end by itself (crashed, hung)
    QByteArray out;    // standard output as written
    QString errors;    // standard error
    // Standard output as lines, or as NUL-separated fields with --null.
    QStringList lines() const {
        return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    }
};

inline QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    return env;
}

inline QString LoudmillPath() {
    return GetAppFolder() + "loudmill";
}

inline BatchResult RunLoudmill(const QStringList& arguments) {
    QProcess program;
    program.setProcessEnvironment(WithoutDisplay());
    program.start(LoudmillPath(), arguments);
    BatchResult result;
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = program.exitCode();
    result.out = program.readAllStandardOutput();
    result.errors = QString::fromUtf8(program.readAllStandardError());
    return result;
}

// Every file under the folder, hidden ones too, as paths relative to it.
inline QStringList FilesUnder(const QString& folder) {
    QStringList files;
    const QDir root(folder);
    std::function<void(const QString&)> walk = [&](const QString& path) {
        const QDir dir(path);
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                               QDir::Name)) {
            if (info.isDir() && !info.isSymLink())
                walk(info.filePath());
            else
                files << root.relativeFilePath(info.filePath());
        }
    };
    walk(folder);
    return files;
}

// Per-process working folders left in the private temporary folder.
inline QStringList WorkFoldersLeft() {
    return QDir(TestHome() + "/.cache/Loudmill/tmp")
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The processes whose parent is `parent` and whose program is the encoder
// copy in the program folder: the encoders that program started.
inline QList<pid_t> EncodersOf(pid_t parent) {
    QList<pid_t> found;
    const QString encoder = QFileInfo(GetAppFolder() + "ffmpeg/ffmpeg").canonicalFilePath();
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = pid_t(name.toInt(&isPid));
        if (!isPid)
            continue;
        QFile stat("/proc/" + name + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after[1].toInt() == parent &&
            QFileInfo("/proc/" + name + "/exe").canonicalFilePath() == encoder)
            found << pid;
    }
    return found;
}

// Whether the process (an encoder seen earlier) still runs that program.
inline bool StillRunning(pid_t pid) {
    const QString encoder = QFileInfo(GetAppFolder() + "ffmpeg/ffmpeg").canonicalFilePath();
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == encoder;
}

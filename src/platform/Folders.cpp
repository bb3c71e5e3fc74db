#include "platform/Folders.h"

#include "platform/TempFolder.h"
#include "platform/UserFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

QString WithDelimiter(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString GetAppFolder() {
    // /proc/self/exe names the real file even when we were started through a
    // link, so language files and the encoder are found beside the program.
    QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (executable.isEmpty() || !QFileInfo::exists(executable))
        executable = QCoreApplication::applicationFilePath();
    const int slash = executable.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("/") : executable.left(slash + 1);
}

QString GetTempFolder() {
    const QString folder = platform::PrivateTempFolder();
    return folder.isEmpty() ? QString() : WithDelimiter(folder);
}

QString GetMusicFolder() {
    const QString folder = platform::MusicFolder();
    return folder.trimmed().isEmpty() ? QString() : WithDelimiter(folder);
}

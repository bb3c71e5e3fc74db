#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform {

QString MusicFolder() {
    // The XDG variable wins when the session sets it; desktop sessions usually
    // leave it to ~/.config/user-dirs.dirs, which Qt reads.
    QString folder = QFile::decodeName(qgetenv("XDG_MUSIC_DIR"));
    if (folder.startsWith(QLatin1String("$HOME/")) || folder == QLatin1String("$HOME"))
        folder = QDir::homePath() + folder.mid(5);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (folder.trimmed().isEmpty())
        return QString();
    folder = QDir::cleanPath(folder);
    return folder == QLatin1String("/") ? QString() : folder;
}

} // namespace platform

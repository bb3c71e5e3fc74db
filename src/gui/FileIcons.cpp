/*
 * Finds an icon by file name alone and keeps it per lower-cased extension, so the first file with
 * an extension decides the icon for later ones.
 */
#include "FileIcons.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

QIcon SmallFileTypeIcon(const QString& path) {
    // Thousands of rows share a handful of types: look each type up once.
    static QHash<QString, QIcon> byExtension;
    const QString extension = QFileInfo(path).suffix().toLower();
    auto it = byExtension.constFind(extension);
    if (it != byExtension.constEnd())
        return *it;

    static const QIcon fallback(QStringLiteral(":/icons/audio-file-16.png"));
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    // The default MIME type means the extension is unknown, so the audio icon replaces whatever
    // the theme offers.
    if (icon.isNull() || type.isDefault())
        icon = fallback;
    byExtension.insert(extension, icon);
    return icon;
}

/*
 * Joins fixed names onto folder texts, which must already end in a slash.
 */
#include "EncoderPaths.h"

#include "engine/outputs/WorkFolder.h"
#include "platform/Folders.h"

QString GetEncoderFolder() {
    return GetAppFolder() + QStringLiteral("ffmpeg/");
}

QString GetEncoderPath() {
    return GetEncoderFolder() + QStringLiteral("ffmpeg");
}

QString LogFileNameFor(int slot) {
    const QString folder = WorkFolder();
    // Without this the log's name would be relative to the current directory.
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("conversion_output%1.txt").arg(slot + 1);
}

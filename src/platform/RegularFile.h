#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

enum class FileRead { Read, Missing, Unusable };

// Reads a whole regular file. Anything else at the path (a folder, a pipe, a
// device; a symbolic link when `followLink` is false) or a file larger than
// `maxSize` bytes (when not negative) is Unusable. Opened without blocking, so
// a pipe at the path cannot hang the caller.
FileRead ReadRegularFile(const QString& path, QByteArray* out, bool followLink = true,
                         qint64 maxSize = -1);

} // namespace platform

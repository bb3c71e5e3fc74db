#pragma once

#include <QIcon>
#include <QString>

// The small icon of a file's type, chosen by the name's extension without
// opening the file: the MIME type's icon from the desktop's icon theme, or
// the bundled audio icon when the theme has none.
QIcon SmallFileTypeIcon(const QString& path);

#pragma once

// The paths a scan left out as lines for the user: "<reason>\t<path>", in the
// selected language, the path with its unprintable bytes escaped. The batch
// mode prints them; the scan window lists them.

#include "platform/SkippedPaths.h"

#include <QStringList>

QStringList SkippedPathLines(const SkippedPaths& skipped);

// The bytes a command-line argument came as. Qt hands arguments over as
// texts, and one that is not valid text in the system's encoding comes back
// changed: its bytes are found again among the program's own arguments.
// Arguments are looked for in order from `from`, which moves past the one
// found, so that two names that differ only in such bytes each get their own.
QByteArray ArgumentBytes(const QString& argument, int argc, char** argv, int& from);

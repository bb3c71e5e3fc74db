/*
 * Builds one display line per kept skipped path, and recovers the original bytes of a command-line
 * argument.
 */
#include "texts/SkippedPathLines.h"

#include "texts/Messages.h"

#include <algorithm>

namespace {

QString ReasonText(SkipReason reason) {
    switch (reason) {
    case SkipReason::NameNotText:
        return Text(Msg::SkippedNameNotText);
    case SkipReason::NoPermission:
        return Text(Msg::SkippedNoPermission);
    case SkipReason::Unreadable:
        break;
    }
    return Text(Msg::SkippedUnreadable);
}

} // namespace

QStringList SkippedPathLines(const SkippedPaths& skipped) {
    QStringList lines;
    for (const SkippedPath& path : skipped.kept)
        lines << ReasonText(path.reason) + QLatin1Char('\t') + PrintablePath(path.path);
    if (skipped.notKept > 0)
        lines << Text(Msg::SkippedMore, skipped.notKept).arg(skipped.notKept);
    return lines;
}

QByteArray ArgumentBytes(const QString& argument, int argc, char** argv, int& from) {
    // Index 0 is the program name, so a `from` of 0 starts at 1; a match at 2 leaves `from` at 3.
    for (int i = std::max(from, 1); i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (QString::fromLocal8Bit(bytes) == argument) {
            from = i + 1;
            return bytes;
        }
    }
    // Without a match `from` stays as it was, and the re-encoded text may differ from the bytes
    // typed.
    return argument.toLocal8Bit();
}

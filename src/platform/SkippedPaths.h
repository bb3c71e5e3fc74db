#pragma once

// What a scan or a list of named paths had to leave out, kept so that it can
// be told: a script gets one line per path, a window a count and the list.
// Paths are kept as the system's bytes: a name that is no valid text cannot
// be held as a QString path without changing it.

#include <QByteArray>
#include <QString>
#include <vector>

enum class SkipReason {
    NameNotText,  // not valid in the system's encoding; no Qt path can name it
    NoPermission, // the user may not read it (file) or list it (folder)
    Unreadable,   // any other failure: a broken link, a read error, gone
};

struct SkippedPath {
    QByteArray path;
    SkipReason reason;
};

struct SkippedPaths {
    // A tree with millions of unreadable entries must not grow without end:
    // the first ones are kept, the rest only counted.
    static constexpr int kMostKept = 1000;

    std::vector<SkippedPath> kept;
    int notKept = 0;

    void add(QByteArray path, SkipReason reason);
    void append(const SkippedPaths& other);
    int count() const { return int(kept.size()) + notKept; }
    bool isEmpty() const { return count() == 0; }
};

// The reason for a failed open, stat or access call's errno.
SkipReason SkipReasonForError(int error);

// A path for a line of text: valid UTF-8 stays as it is, every other byte and
// every control character becomes "\xNN" (a backslash itself "\\"), so the
// line shows the exact bytes and never breaks a terminal or a line.
QString PrintablePath(const QByteArray& path);

// What a path named directly (on the command line, say) stands for, judged
// on its bytes as given. A path that exists but cannot be used is added to
// `skipped` with its reason and reported as Skipped; only a path that is not
// there at all is Missing.
enum class NamedPathKind { Missing, File, Folder, Skipped };
NamedPathKind CheckNamedPath(const QByteArray& path, SkippedPaths& skipped);

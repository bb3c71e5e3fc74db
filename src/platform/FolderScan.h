#pragma once

// Lists the files of a folder (and, when asked, of its subfolders) whose
// names match a mask, for the folder scan window. A plain function: no event
// loop, no Qt objects beyond texts, so it runs as well on a worker thread as
// in the window's own thread in slices (the progress callback may handle
// pending events).

#include "platform/SkippedPaths.h"

#include <QString>
#include <QStringList>
#include <functional>

// Wildcard patterns from a mask text such as "*.mp3; *.WAV": split at ";",
// blanks around each pattern removed, empty ones dropped. An empty result
// means every file. "*" and "*.*" also mean every file, names without a dot
// included, as users of masks expect; a mask holding either gives an empty
// list.
QStringList ParseFileMask(const QString& mask);

// "*.ext" patterns for a list of extensions given without the dot.
QStringList PatternsForExtensions(const QStringList& extensions);

// Whether a file name matches a pattern: "*" stands for any run of
// characters, "?" for exactly one, everything else for itself; letter case
// is ignored. No character classes: "[" in a name is an ordinary character.
// "*" and "*.*" match every name, as in ParseFileMask.
bool MatchesFilePattern(const QString& name, const QString& pattern);

// Called while scanning, on the scanning thread: folders listed so far and
// files found so far. Returning false ends the scan as soon as possible.
using FolderScanProgress = std::function<bool(int foldersDone, int filesFound)>;

struct FolderScanRequest {
    QString root;
    // Patterns as ParseFileMask or PatternsForExtensions give them; empty
    // means every file.
    QStringList patterns;
    bool recursive = false;
    // Names starting with "." are hidden on Linux; left out unless asked
    // for, so that a scan does not pick up, say, the "._song.mp3" side files
    // other systems leave on shared drives, or a trash folder.
    bool includeHidden = false;
    // The callback runs when at least this much time has passed since the
    // previous call (or the start); the clock is read after every entry and
    // every folder, so a slow folder cannot hold a cancel back. 0 calls it
    // after every entry and every folder.
    int progressIntervalMs = 50;
};

struct FolderScanResult {
    // Full paths of the matching regular files (a link to a regular file is
    // one). Order: the root's files, then each subfolder in turn with its
    // own subfolders, depth first; names within a folder in natural order
    // (see NaturalLess). Two scans of an unchanged tree give the same list.
    QStringList files;
    bool rootFound = false; // false: the root is missing or is no folder
    bool cancelled = false; // the progress callback ended the scan early
    int foldersDone = 0;    // folders listed
    // Folders that could not be opened or read (no permission, gone while
    // scanning).
    int foldersSkipped = 0;
    // Files and folders whose names are not valid in the system's encoding:
    // Qt cannot name them, so no later step could open them.
    int namesSkipped = 0;
    // Everything left out that the user would have expected in the list,
    // with its reason: the folders above, the names above, and matching
    // files that cannot be read (no permission, a link that leads nowhere).
    // Whoever shows the result tells the user about them.
    SkippedPaths skipped;
};

// Scans as requested. Links to folders are followed, but no folder is listed
// twice: one reached again (through a link to an ancestor, or a second link)
// is skipped, so link loops end.
FolderScanResult ScanFolder(const FolderScanRequest& request,
                            const FolderScanProgress& progress = {});

// The order of names within a folder: letter case ignored, runs of digits
// compared by their value ("track2" before "track10"); names equal that way
// are ordered by their exact characters, so the order is total and does not
// depend on the locale.
bool NaturalLess(const QString& a, const QString& b);

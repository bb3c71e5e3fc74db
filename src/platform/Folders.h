#pragma once

// Where the program's own files and the user's folders are. Folder results
// end with "/".

#include <QString>

// Appends "/" when the folder does not already end with one.
QString WithDelimiter(const QString& folder);

// The folder of the running executable (from /proc/self/exe, so a launcher
// symlink resolves to the real program folder), ending with "/".
QString GetAppFolder();

// The user's private temporary folder, ending with "/"; empty when none can
// be had (a link, another owner, a mode open to others), so that callers
// never fall back to a shared or system folder.
QString GetTempFolder();

// The user's music folder, ending with "/"; empty when there is none.
QString GetMusicFolder();

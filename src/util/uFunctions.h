#pragma once

// The small helpers shared by the whole program: files, folders, processes
// and the clock. None keeps state between calls or shows anything; folder
// results end with "/".

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

// Flags of ShutdownWindows, numbered as on the platform the design comes from.
constexpr unsigned EWX_POWEROFF = 0x00000008;
constexpr unsigned EWX_FORCE = 0x00000004;

// Shell special-folder number of the user's music folder.
constexpr int CSIDL_MYMUSIC = 13;

// The folder of the running executable (from /proc/self/exe, so a launcher
// symlink resolves to the real program folder), ending with "/".
QString GetAppFolder();

// The user's private temporary folder, ending with "/"; a lone "/" when none
// can be had.
QString GetTempFolder();

// No system folder is needed on Linux: the encoder is started directly.
// Kept for callers that build paths from it; always "/".
QString GetSystemFolder();

// The user's music folder for CSIDL_MYMUSIC, ending with "/"; empty otherwise
// or when there is none.
QString GetSpecialFolder(int csidl);

// Makes the file writable, deletes it, and returns whether no file exists at
// the path afterwards (true when there was nothing to delete).
bool ForceDeleteFile(const QString& path);

// Handles events until `ms` milliseconds have passed; 0 or less handles the
// pending events once. Other handlers of the program run inside it.
void WaitWithMessages(int ms);

// As WaitWithMessages, but also ends as soon as `done` returns true; `done`
// is checked after every handled event batch and at least every `pollMs`.
// Returns whether `done` ended the wait.
bool WaitWithMessagesUntil(int ms, const std::function<bool()>& done, int pollMs = 50);

// "hh:mm:ss" to whole seconds; 0 for an empty text. Throws platform::Error
// (a conversion error) for fewer than three fields or a field that is not a
// number. Blanks and line breaks also separate fields.
int TimeTextToSeconds(const QString& timeText);

// The text between the first `startMarker` and the first `endMarker` after
// it; empty when either is missing.
QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker);

// The last `count` lines, newest first, each followed by "\r\n". CR, LF and
// CRLF end lines; empty for an empty text.
QString LastLines(const QString& text, int count);

// The whole file as bytes, also while another process writes it. Empty when
// there is no file or it is empty; throws platform::Error when the file
// exists but cannot be opened.
QByteArray ReadFileBytes(const QString& path);

// Ends the process. False when it cannot be opened (gone); throws
// platform::Error with the system's message when the end is refused.
bool KillProcess(pid_t pid);

// Ends every running process whose executable is `executablePath`
// (compared with ASCII letters folded to upper case).
void KillProcessByPath(const QString& executablePath);

// Size of the file or folder, -1 when there is none. Wildcards (* ?) match
// the first entry of the folder listing.
qint64 GetFileSize64(const QString& path);

// "#.## GB", "#.## MB", "#.## KB" or "#.## bytes" with the locale's decimal
// separator; 0 gives " bytes".
QString FormatFileSize(qint64 size);

// The file name after the last "/" without its last extension.
QString FileNameWithoutExt(const QString& path);

// Asks the system to power off (flags as EWX_*). Returns at once.
bool ShutdownWindows(unsigned flags);

#pragma once

// The one list of audio file extensions Loudmill takes as input: the Add
// dialog, the folder scan and any check of a dropped or typed name all ask
// here, so that they never disagree about what counts as audio.

#include <QString>
#include <QStringList>

// The extensions, lower case, without the dot, in a fixed order: the output
// formats first, in the format list's order, then the other inputs FFmpeg reads.
const QStringList& InputExtensions();

// Whether the name (or path) ends in one of those extensions, in any letter
// case. The extension is the text after the last "." of the last path part;
// a name without one is not audio.
bool IsAudioFileName(const QString& name);

// The patterns for a file dialog's audio filter, separated by blanks, each
// extension in lower and in upper case: "*.mp3 *.MP3 *.wav *.WAV ...".
//
// Qt's own file dialog (6.4) compares filter patterns ignoring letter case,
// but the desktop's dialogs that Qt may show instead (GTK, the portal) do
// not, and neither offers a switch to ignore case. Both spellings cover the
// usual names; mixed spellings such as "x.Mp3" show only in Qt's dialog. The
// Add dialog passes the label with these patterns in brackets:
//     dialog.setNameFilter(label + " (" + AudioFileDialogFilter() + ")");
QString AudioFileDialogFilter();

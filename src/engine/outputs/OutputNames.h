#pragma once

// The output's name from the user's template.

#include <QDate>
#include <QString>

// What "%DATE%" becomes for `date`: year, month and day as 2026-12-18,
// whatever the language or the system's settings. A name is kept and sorted
// long after the day it was made: a four-digit year first sorts by date and
// never reads as another day, and the window, the batch mode and any choice
// of language give one file the same name.
QString DateInName(const QDate& date);

// The template with "%FILENAME%" (the source's name without its extension)
// and "%DATE%" (today, DateInName) filled in, ignoring case, then "." and the
// extension. One pass, so a file named "%DATE%.wav" keeps its name.
// A name longer than the system allows (255 bytes) is shortened: its
// template part loses characters from its end until it fits.
QString OutputName(const QString& nameTemplate, const QString& fileName, const QString& extension);

// base + tail, with base shortened from its end, a whole character at a time,
// until the name takes at most 255 bytes in the system's encoding. The tail
// (" (2).mp3", ".mp3") is kept whole.
QString NameWithinLimit(const QString& base, const QString& tail);

// Whether the template names a file inside the output folder: not empty,
// no "/", and not "." or "..".
bool IsUsableNameTemplate(const QString& nameTemplate);

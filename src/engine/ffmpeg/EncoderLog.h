#pragma once

// Reading the encoder's console log: its duration, its progress lines and
// the error phrases it is known to print.

#include <QString>
#include <QStringList>

// The log without what the encoder merely repeats from outside: every
// occurrence of the given paths (a file may be named like an error phrase or
// a duration line) and the files' own tags (the lines indented under a
// "Metadata:" line), so that neither can decide a file's outcome.
QString WithoutQuotedText(const QString& logText, const QStringList& paths);

// The display text of the first listed error phrase found in the log
// (list order decides, case-sensitive), or empty.
QString FindEncoderError(const QString& logText);

// Removes every ": " (ignoring case) and turns the first letter to upper case.
QString FormatErrorText(const QString& phrase);

// TextBetween(text, "time=", " bitrate=").
QString ExtractProgressTime(const QString& text);

// TextBetween(log, "Duration: ", ", ") cut before its first "."; "N/A" as is.
QString ReadDurationText(const QString& logText);

// The newest progress time, without its fraction, among lines given newest
// first as LastLines gives them; empty when none holds one.
QString NewestProgressTime(const QString& lines);

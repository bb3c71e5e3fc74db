#pragma once

// Taking the encoder's log text apart.

#include <QString>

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

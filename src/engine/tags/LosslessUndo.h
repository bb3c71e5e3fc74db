#pragma once

// Taking back a lossless MP3 level change by the record it left (see
// Mp3GainRecord.h): the opposite steps on the same gain fields give the
// frames back byte for byte, and the record goes with the change.

#include <QString>

#include <optional>

// The steps to apply to take back the change the MP3 at `path` records:
// the negative of the recorded ones. Nothing, with the reason in `why`
// (English, for the file's log), when it records none, or one Loudmill's
// whole-file steps cannot take back (different steps per channel, wrapped
// gains).
std::optional<int> StepsToUndo(const QString& path, QString* why = nullptr);

// Takes the recorded change of the MP3 at `path` back in place: the result
// is written beside it under a hidden name, its record and loudness values
// removed, and renamed over the file only while it is still the file that
// was read. False with the reason in `why` when nothing was changed.
bool UndoLosslessInPlace(const QString& path, QString* why = nullptr);

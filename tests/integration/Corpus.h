#pragma once

// A corpus of inputs shaped like what users really add: files written by the
// encoders' own tools (lame, oggenc, flac, sox, ffmpeg) with their quirks,
// plus damaged files and files that only carry an audio name.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace corpus {

// Every file MakeCorpus writes, by name. Base names are unique, so one output
// folder holds every file's output side by side.
const QStringList& FileNames();

// The long file; slow to convert, so only some formats are given it.
inline const QString kTwoHours = QStringLiteral("two-hours-8k.mp3");

// Writes every file into `folder`. Returns an empty text, or what failed with
// the tool's own output.
QString MakeCorpus(const QString& folder);

// How many seconds of audio the system's ffmpeg decodes from the file to the
// end without an error exit; NaN when it fails. The decoded length, not the
// header's claim: a truncated file reports its full length.
double DecodedSeconds(const QString& path);

} // namespace corpus

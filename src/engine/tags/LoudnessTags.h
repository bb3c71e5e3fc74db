#pragma once

// The loudness values players obey, read and written with TagLib after the
// encode, on the partial output before it takes its name. A file whose level
// Loudmill changed keeps its other tags and covers, but no value that spoke
// of its old level: ReplayGain gains and peaks, R128 gains, ID3v2 relative
// volume frames and Sound Check values.

#include "engine/tags/ReplayGainTags.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a pass over a file's tags did.
struct TagPass {
    bool ok = true;      // false: the tags could not be written (the file may be damaged)
    bool read = true;    // false: TagLib could not read the file; nothing was changed
    QStringList removed; // the keys taken out, as the file named them
    QString why;         // when not ok or not read, in English, for the file's log
};

// A key that holds a loudness value: REPLAYGAIN_*, R128_*, MP3GAIN_*
// (the undo record of a lossless change) and iTunNORM, in any case.
bool IsLoudnessKey(const QString& key);

// Takes every loudness value out of the file's tags (ID3v2 and APEv2 in MP3,
// ID3v2 in WAV, Vorbis comments in FLAC, OGG and Opus, iTunes atoms in M4A,
// attributes in WMA), chosen by the file's extension; other formats hold no
// tags of ours. The file is written only when something was taken out.
TagPass ClearLoudnessTags(const QString& path);

// Whether the file's format, by its extension, has a place for loudness
// values that players read (ReplayGainTags.h): MP3, WAV, FLAC, OGG/OGA,
// Opus, M4A/MP4/M4B and WMA.
bool HoldsLoudnessTags(const QString& path);

// Writes `values` into the file at `path` in its format's place, in place
// of the gains and peaks its tags held (ReplayGain, R128, RVA2, Sound Check
// and, in an MP3, APEv2 gains); its other tags, covers and an MP3's undo
// record of a lossless change, still true of its frames, stay. Without
// values (a silent file has no gain to tell) the old ones only go. Not ok,
// with the reason, for a format with no such place or a file TagLib cannot
// read or write.
TagPass WriteLoudnessTags(const QString& path, const std::optional<LoudnessValues>& values);

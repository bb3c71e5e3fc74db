#pragma once

// The record a lossless MP3 level change leaves in the file's APEv2 tag, in
// the form the established MP3 gain tools write and read, so that any of
// them (and Loudmill) can take the change back:
//   MP3GAIN_UNDO    "+005,+005,N"  the steps applied to the left and right
//                                  channel, and whether gains wrapped (W)
//   MP3GAIN_MINMAX  "120,203"      the least and greatest global gain in the
//                                  file as it is now

#include "engine/tags/LoudnessTags.h"

#include <QString>

#include <optional>

struct Mp3GainUndo {
    int left = 0;
    int right = 0;
    bool wrapped = false;
    bool operator==(const Mp3GainUndo& o) const {
        return left == o.left && right == o.right && wrapped == o.wrapped;
    }
};

std::optional<Mp3GainUndo> ParseMp3GainUndo(const QString& text);
QString Mp3GainUndoText(const Mp3GainUndo& undo);
QString Mp3GainMinMaxText(int minGain, int maxGain);

// The record in the MP3 at `path`; nothing when it has none (or it is not
// one the tools would read).
std::optional<Mp3GainUndo> ReadMp3GainUndo(const QString& path);

// After `steps` were applied to the file at `path`, whose tags are its
// source's: its loudness values are cleared (they spoke of the old level) and
// the record holds the steps of every change so far, the earlier record's
// plus these, with the gains' range now.
TagPass RecordMp3GainChange(const QString& path, int steps, int minGain, int maxGain);

// After a change was taken back: the record and the loudness values go.
TagPass RemoveMp3GainRecord(const QString& path);

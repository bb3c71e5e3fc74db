#pragma once

// The ReplayGain fields of the LAME extension in an MP3's information frame.
// FFmpeg's MP3 writer fills them from the source's loudness values, so a
// re-encoded file would carry the gain its source needed; a lossless level
// change keeps the source's frame, whose value is no longer true either.
// The fields are emptied (peak 0, no radio or audiophile gain, which players
// read as "not set") and the extension's CRC is brought along.

#include "engine/mp3/Mp3Frames.h"

#include <QByteArray>
#include <QString>

// Empties the fields in `bytes` in place. True when a field held a value and
// was emptied; false when there was none or no LAME extension.
bool ClearLameReplayGain(QByteArray& bytes, const Mp3Layout& layout);

// The same on a file, written in place; false with the reason in `why` when
// the file could not be read or written (a file without the fields is fine).
bool ClearLameReplayGainInFile(const QString& path, QString* why = nullptr);

#pragma once

// Changes the level of an MP3 file without decoding it: every granule of
// every channel carries an 8-bit global gain, and one step of it is a factor
// of 2^(1/4) (+1.505 dB) on everything that granule decodes to. The edit
// touches those fields and the CRCs that cover them and nothing else, so it
// loses nothing, keeps every tag byte for byte, and is undone exactly by the
// opposite number of steps.

#include "engine/mp3/Mp3Frames.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// What a level change can do with a file, read from its bytes (its content
// decides, not its name).
struct Mp3Scan {
    bool isMp3 = false;  // an MPEG audio layer III stream was found
    int frames = 0;      // every frame, the information frame included
    int audioFrames = 0; // frames whose gains are edited
    int gainFields = 0;  // granules times channels over those frames
    int minGain = 0;     // over all those fields; 0 when there are none
    int maxGain = 0;
    bool freeFormat = false;

    // How many steps up and down the file can go before a field would leave
    // 0..255.
    int stepsUp() const { return gainFields > 0 ? 255 - maxGain : 0; }
    int stepsDown() const { return gainFields > 0 ? minGain : 0; }
};

Mp3Scan ScanMp3(const QByteArray& bytes);

// The gain fields of the granules that carry coded audio (part2_3_length
// above 0). The others decode to silence whatever their gain, and encoders
// end files with such granules at gain 255: they are neither changed nor
// counted, so they cannot cap a file's steps.
QVector<qsizetype> CodedGainPositions(const Mp3Layout& layout, const QByteArray& bytes);

// One gain step in dB: 20 * log10(2^(1/4)).
inline constexpr double kMp3GainStepDb = 1.5051499783199060;

// The nearest whole number of steps to a change in dB (half a step away
// from zero): +7.96 dB (250 %) is 5 steps.
int GainStepsForDb(double db);

// The file with every gain field moved by `steps` (negative lowers) and the
// CRC of each protected frame brought along. The information frame, frames
// whose side information is cut off, damaged areas between frames and all
// tags are copied as they are. Nothing is capped: when a field would pass 255
// or go below 0 the whole file is refused, as it is when no layer III stream
// is found, or when the changed bytes would make the frames read differently
// (only contrived streams do), which would keep the change from being undone;
// `why` then tells which (in English, for the file's log). Callers cap the
// steps with ScanMp3's stepsUp() / stepsDown() first.
std::optional<QByteArray> ApplyGainSteps(const QByteArray& bytes, int steps,
                                         QString* why = nullptr);

// What a level change needs of a file's bytes, found once: the scan that
// caps the steps and the change itself share it, so the frames of a file
// are looked for once on the way in (and once more on the changed bytes).
struct Mp3GainMap {
    Mp3Layout layout;
    QVector<qsizetype> gains; // CodedGainPositions
    Mp3Scan scan;
};

// Nothing, with the reason in `why`, when no layer III stream is found.
std::optional<Mp3GainMap> MapMp3Gains(const QByteArray& bytes, QString* why = nullptr);

// ApplyGainSteps on bytes of one's own, with their map: the change is made
// in place, without a copy of the file. On a refusal the bytes are as they
// were (a change that would make the frames read differently is undone).
bool ApplyGainStepsInPlace(QByteArray& bytes, const Mp3GainMap& map, int steps,
                           QString* why = nullptr);

// Reads the source, changes its level and writes the result to `destPath`
// (created or truncated; the caller gives a staging name and renames it).
// False with the reason in `why` when reading, the change or writing failed;
// a destination that was started is removed then.
bool WriteGainedMp3(const QString& sourcePath, const QString& destPath, int steps,
                    QString* why = nullptr);

// The same for a source already read into `bytes` and mapped: they are
// changed in place and written; `sourcePath` only names the source in `why`.
bool WriteGainedMp3(QByteArray& bytes, const Mp3GainMap& map, const QString& sourcePath,
                    const QString& destPath, int steps, QString* why = nullptr);

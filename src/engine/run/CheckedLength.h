#pragma once

// The decode check's say on whether the output holds its whole source. A
// full disk can leave a cut-off or undecodable output that the encoder still
// ends with code 0; the check's decode, already made for the level, tells.
// Only files that get a decode check are judged: a decode pass for every
// plain conversion would double its time.

#include "engine/ffmpeg/EncoderJob.h"
#include "engine/levels/LevelMeter.h"
#include "engine/outputs/OutputLength.h"
#include "engine/run/RowStatus.h"

#include <QString>
#include <QStringView>

#include <optional>

// The source's length: its decoded length when a pass decoded it
// (`sourceDecode`, the analysis pass's meter), else the length its header
// states in `sourceLog`; nothing when the encoder only guessed it from the
// bitrate or nothing is known.
struct SourceLength {
    double seconds = 0;
    bool fromHeader = false; // the header's: counts the encoder's delay and padding
};
std::optional<SourceLength> SourceSeconds(const std::optional<LevelReading>& sourceDecode,
                                          const QString& sourceLog);

// The output's length as the decode check found it: failed when the check
// named an error or did not end normally with code 0.
OutputLength JudgeCheckedOutput(QStringView extension, const std::optional<SourceLength>& source,
                                const EncoderOutcome& check);

// The row's failure for an output that is not whole; nothing when it may
// complete. Such an output is never placed.
std::optional<RowStatus> RefusalForOutputLength(OutputLength length);

#pragma once

// Whether an encoded output holds the whole source, judged from its decode.
// FFmpeg 5.1 ends with code 0 when the disk filled before the trailer was
// written: the file then plays shorter than its source (an MP3 26 s of 30 s)
// or not at all (an M4A without its index). Only decoding it tells.

#include "engine/levels/LevelMeter.h"

#include <QString>
#include <QStringView>

#include <optional>

enum class OutputLength {
    Whole,       // as long as the source, give or take the format's padding
    Undecodable, // the decode failed or gave no audio
    Shorter,     // audio is missing at the end
    Longer,      // more audio than the source has: not this source's output
};

// How far a format's decoded length may lie from its source's, in frames of
// the output's rate: what its encoder adds or drops at the ends. Measured with
// FFmpeg 5.1 on generated tones of several lengths and rates.
struct FormatPadding {
    const char* extension;
    int missingFrames; // at most this many fewer (the last partial block dropped)
    int extraFrames;   // at most this many more (priming, a last block filled up)
};
const FormatPadding& PaddingOf(QStringView extension);

// The judgement. `sourceSeconds`: the source's length (its decoded length
// when a pass decoded it, else its header's, ReadDurationSeconds); nothing
// when unknown, which leaves only "does it decode". `decodeFailed`: the
// decode pass named an error (a listed phrase, or it did not end normally
// with code 0). `decoded`: the level meter's reading of that pass.
OutputLength JudgeOutputLength(QStringView extension, std::optional<double> sourceSeconds,
                               bool decodeFailed, const std::optional<LevelReading>& decoded);

// The input's length as its header states it, to the hundredth of a second
// FFmpeg prints ("  Duration: 00:03:25.47, start: ..."): the first such line,
// at a line's start as FFmpeg writes it. Nothing for "N/A" or no line.
std::optional<double> ReadDurationSeconds(const QString& log);

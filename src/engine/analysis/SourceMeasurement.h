#pragma once

// What the program knows of a listed file's audio once it has decoded it
// whole: its loudness as heard (a mono file on two speakers), loudness range,
// true and sample peaks, channels, rate and length, and the 100 ms blocks a
// limited file's gain is predicted from. Made by one decode when the file is
// listed (BackgroundMeasuring), kept between starts (MeasurementCache), and
// taken by a run in place of its own first pass while the file is unchanged.

#include "engine/ffmpeg/EncoderJob.h"
#include "engine/levels/FileAnalysis.h"

#include <QString>
#include <QStringList>

#include <optional>

// Which version of a file a measurement belongs to: a file whose size or
// modification time changed is measured again.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp& other) const {
        return size == other.size && modifiedNs == other.modifiedNs;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The file's stamp as it is now (links followed); nothing when it is gone.
std::optional<FileStamp> StampOf(const QString& path);

struct SourceMeasurement {
    FileStamp stamp;
    // The loudness, true peak, blocks and stream facts, as a loudness
    // target's first pass reads them; its peakDb stays empty.
    FileAnalysis analysis;
    double samplePeakDb = 0; // -inf for silence; +inf for a sample that is no number
    double meanLevelDb = 0;
    int rateHz = 0;
    int channels = 0;
    qint64 frames = 0; // decoded samples per channel

    double seconds() const { return rateHz > 0 ? double(frames) / rateHz : 0.0; }
    bool silent() const {
        return !analysis.loudnessLufs || *analysis.loudnessLufs <= kSilenceBelowLufs;
    }
};

// The encoder's arguments for measuring a file: one decode, nothing written.
QStringList MeasurementArguments(const QString& path);

// What a finished measuring pass read; nothing when it decoded no audio
// (the file is damaged or is not audio) or was stopped.
std::optional<SourceMeasurement> ReadMeasurement(const EncoderOutcome& outcome,
                                                 const FileStamp& stamp);

// The analysis a run's own first pass of this kind would have made, with
// the true peak for every kind but None.
FileAnalysis AnalysisFor(AnalysisKind kind, const SourceMeasurement& measurement);

// What an album's level is decided from for one of its tracks: the loudness
// with its blocks, and the sample peak.
FileAnalysis AlbumTrackOf(SourceMeasurement measurement);

// The decoded length as the analysis pass's meter reads it: what the check
// holds an output's length against.
LevelReading DecodedLengthOf(const SourceMeasurement& measurement);

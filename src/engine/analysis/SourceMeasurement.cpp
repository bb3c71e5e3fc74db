/*
 * Makes a measurement from a finished decoding pass and hands it on in the forms other code plans
 * and checks with. ReadMeasurement() refuses a pass that did not end cleanly; AnalysisFor(),
 * AlbumTrackOf() and DecodedLengthOf() then only rearrange its figures, without touching the audio
 * again. StampOf() supplies the identity that ties the figures to one version of the file.
 */
#include "engine/analysis/SourceMeasurement.h"

#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/levels/Loudness.h"

#include <QFile>

#include <cmath>

#include <sys/stat.h>

std::optional<FileStamp> StampOf(const QString& path) {
    struct stat info {};
    // A folder or device has no stamp, even when it exists.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    FileStamp stamp;
    stamp.size = qint64(info.st_size);
    // Widened before multiplying: 1,700,000,000 seconds become 1.7e18 ns, which fits 64 bits but
    // not 32.
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

QStringList MeasurementArguments(const QString& path) {
    // The same arguments as a loudness pass, because ReadMeasurement() reads the log as one.
    return LoudnessAnalysisArguments(path);
}

std::optional<SourceMeasurement> ReadMeasurement(const EncoderOutcome& outcome,
                                                 const FileStamp& stamp) {
    // The stamp is stored as given; the file is not looked at again here.
    if (!outcome.started || outcome.stopped || !outcome.levels || outcome.levels->frames == 0 ||
        !outcome.errorText.isEmpty() || !outcome.exitedNormally || outcome.exitCode != 0)
        return std::nullopt;
    SourceMeasurement measurement;
    measurement.stamp = stamp;
    measurement.analysis = ReadAnalysis(AnalysisKind::Loudness, outcome.log, outcome.levels);
    const LevelReading& levels = *outcome.levels;
    measurement.samplePeakDb = levels.samplePeakDb;
    measurement.meanLevelDb = levels.meanLevelDb;
    measurement.rateHz = levels.sampleRateHz;
    measurement.channels = levels.channels;
    measurement.frames = levels.frames;
    return measurement;
}

FileAnalysis AnalysisFor(AnalysisKind kind, const SourceMeasurement& measurement) {
    FileAnalysis analysis;
    // Every kind gets the stream facts, None included; Loudness then replaces the whole analysis.
    analysis.source = measurement.analysis.source;
    switch (kind) {
    case AnalysisKind::Loudness:
        analysis = measurement.analysis;
        break;
    case AnalysisKind::Peak:
        // Silence has no peak to plan with, as in the pass.
        if (std::isfinite(measurement.samplePeakDb))
            analysis.peakDb = measurement.samplePeakDb;
        // The true peak tells whether the file is clear of the encoder's
        // overshoot (LevelPlan::plainGain).
        analysis.truePeakDb = measurement.analysis.truePeakDb;
        break;
    case AnalysisKind::Probe:
        analysis.truePeakDb = measurement.analysis.truePeakDb;
        break;
    case AnalysisKind::None:
        break;
    }
    return analysis;
}

FileAnalysis AlbumTrackOf(SourceMeasurement measurement) {
    // Moved to spare copying the blocks; samplePeakDb lies outside the analysis and can still be
    // read afterwards.
    FileAnalysis track = std::move(measurement.analysis);
    if (std::isfinite(measurement.samplePeakDb))
        track.peakDb = measurement.samplePeakDb;
    return track;
}

LevelReading DecodedLengthOf(const SourceMeasurement& measurement) {
    LevelReading reading;
    reading.samplePeakDb = measurement.samplePeakDb;
    reading.meanLevelDb = measurement.meanLevelDb;
    // Without a true peak the sample peak stands in.
    reading.truePeakDb = measurement.analysis.truePeakDb.value_or(measurement.samplePeakDb);
    reading.sampleRateHz = measurement.rateHz;
    reading.channels = measurement.channels;
    reading.frames = measurement.frames;
    return reading;
}

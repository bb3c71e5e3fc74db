#include "engine/run/CheckedLength.h"

namespace {

// FFmpeg's words when a header holds no length and the one it prints is a
// guess from the bitrate (a WAV cut short, a VBR MP3 without its tag).
const QString kGuessedDuration = QStringLiteral("Estimating duration from bitrate");

} // namespace

std::optional<double> SourceSeconds(const std::optional<LevelReading>& sourceDecode,
                                    const QString& sourceLog) {
    if (sourceDecode && sourceDecode->sampleRateHz > 0 && sourceDecode->frames > 0)
        return double(sourceDecode->frames) / sourceDecode->sampleRateHz;
    if (sourceLog.contains(kGuessedDuration))
        return std::nullopt;
    return ReadDurationSeconds(sourceLog);
}

OutputLength JudgeCheckedOutput(QStringView extension, std::optional<double> sourceSeconds,
                                const EncoderOutcome& check) {
    const bool decodeFailed =
        !check.errorText.isEmpty() || !check.exitedNormally || check.exitCode != 0;
    return JudgeOutputLength(extension, sourceSeconds, decodeFailed, check.levels);
}

std::optional<RowStatus> RefusalForOutputLength(OutputLength length) {
    // The output is not what the user asked for; the row says so as for any
    // output the encoder could not make.
    if (length == OutputLength::Whole)
        return std::nullopt;
    return RowStatus::failed(RowStatus::Failure::CannotConvert);
}

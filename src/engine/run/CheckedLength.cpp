#include "engine/run/CheckedLength.h"

#include <cmath>

namespace {

// FFmpeg's words when a header holds no length and the one it prints is a
// guess from the bitrate (a WAV cut short, a VBR MP3 without its tag).
const QString kGuessedDuration = QStringLiteral("Estimating duration from bitrate");

} // namespace

std::optional<SourceLength> SourceSeconds(const std::optional<LevelReading>& sourceDecode,
                                          const QString& sourceLog) {
    if (sourceDecode && sourceDecode->sampleRateHz > 0 && sourceDecode->frames > 0)
        return SourceLength{double(sourceDecode->frames) / sourceDecode->sampleRateHz, false};
    if (sourceLog.contains(kGuessedDuration))
        return std::nullopt;
    if (const std::optional<double> seconds = ReadDurationSeconds(sourceLog))
        return SourceLength{*seconds, true};
    return std::nullopt;
}

OutputLength JudgeCheckedOutput(QStringView extension, const std::optional<SourceLength>& source,
                                const EncoderOutcome& check) {
    const bool decodeFailed =
        !check.errorText.isEmpty() || !check.exitedNormally || check.exitCode != 0;
    // Only a decoded source is held against the output's length. A header's
    // length is not the audio's: a truncated or damaged file claims more than
    // it holds, an encoder's delay and padding are counted, and a container
    // gives its longest stream's. Against a header only the decode is judged;
    // what a full disk cuts off there, the encoder's own words already fail.
    const std::optional<double> seconds =
        source && !source->fromHeader ? std::optional<double>(source->seconds) : std::nullopt;
    return JudgeOutputLength(extension, seconds, decodeFailed, check.levels);
}

std::optional<RowStatus> RefusalForOutputLength(OutputLength length) {
    // The output is not what the user asked for; the row says so as for any
    // output the encoder could not make.
    if (length == OutputLength::Whole)
        return std::nullopt;
    return RowStatus::failed(RowStatus::Failure::CannotConvert);
}

#include "engine/run/CheckedLength.h"

#include <algorithm>
#include <cmath>

namespace {

// FFmpeg's words when a header holds no length and the one it prints is a
// guess from the bitrate (a WAV cut short, a VBR MP3 without its tag).
const QString kGuessedDuration = QStringLiteral("Estimating duration from bitrate");

// A header's length counts what its encoder added: an MP3's 3.00 s tone says
// "Duration: 00:00:03.03", and at 8 kHz an MP3's or AAC's delay and padding
// come to a quarter of a second. Against a header an output is judged only
// beyond that; what a full disk cuts off is seconds. A container's length is
// its longest stream's, and a film's sound may end a little before its
// picture: a header is trusted to a share of the length too.
constexpr double kHeaderSlackSeconds = 0.3;
constexpr double kHeaderSlackShare = 0.03;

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
    const OutputLength length =
        JudgeOutputLength(extension, source ? std::optional<double>(source->seconds) : std::nullopt,
                          decodeFailed, check.levels);
    const bool lengthOff = length == OutputLength::Shorter || length == OutputLength::Longer;
    if (lengthOff && source->fromHeader && check.levels->sampleRateHz > 0) {
        const double decoded = double(check.levels->frames) / check.levels->sampleRateHz;
        const double slack = std::max(kHeaderSlackSeconds, kHeaderSlackShare * source->seconds);
        if (std::abs(decoded - source->seconds) <= slack)
            return OutputLength::Whole;
    }
    return length;
}

std::optional<RowStatus> RefusalForOutputLength(OutputLength length) {
    // The output is not what the user asked for; the row says so as for any
    // output the encoder could not make.
    if (length == OutputLength::Whole)
        return std::nullopt;
    return RowStatus::failed(RowStatus::Failure::CannotConvert);
}

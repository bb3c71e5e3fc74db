#include "engine/outputs/OutputLength.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace {

// Measured: a tone of 3.3333 s at 44.1 kHz stereo and of 2.71 s at 8 kHz mono
// into each format, decoded by the same FFmpeg. WAV, FLAC, OGG and Opus
// decode to the exact length (Opus at 48 kHz); MP3 too, its LAME tag naming
// the encoder's delay (a stream without one would add up to two frames of
// 1152, which is allowed). WMA drops the last partial block of up to 2048;
// AC3 fills its last block of 1536; ADTS AAC keeps its 1024 frames of
// priming and fills its last frame; M4A's edit list removes the priming but
// the last frame is filled up.
constexpr std::array<FormatPadding, 9> kPaddings{{
    {"mp3", 0, 2304},
    {"wav", 0, 0},
    {"wma", 2048, 0},
    {"ogg", 0, 0},
    {"flac", 0, 0},
    {"ac3", 0, 1536},
    {"aac", 0, 2048},
    {"m4a", 0, 1024},
    {"opus", 0, 0},
}};

// A format added without measuring: a frame either way.
constexpr FormatPadding kUnmeasured{"", 2048, 2048};

// The header's length is printed to 10 ms, and a resampled output's frames
// round at both ends.
constexpr double kLengthSlackSeconds = 0.02;

} // namespace

const FormatPadding& PaddingOf(QStringView extension) {
    for (const FormatPadding& padding : kPaddings) {
        if (extension.compare(QLatin1String(padding.extension), Qt::CaseInsensitive) == 0)
            return padding;
    }
    return kUnmeasured;
}

OutputLength JudgeOutputLength(QStringView extension, std::optional<double> sourceSeconds,
                               bool decodeFailed, const std::optional<LevelReading>& decoded) {
    if (decodeFailed || !decoded || decoded->frames <= 0 || decoded->sampleRateHz <= 0)
        return OutputLength::Undecodable;
    if (!sourceSeconds || !std::isfinite(*sourceSeconds) || *sourceSeconds <= 0)
        return OutputLength::Whole;
    const FormatPadding& padding = PaddingOf(extension);
    const double rate = decoded->sampleRateHz;
    const double seconds = double(decoded->frames) / rate;
    if (seconds < *sourceSeconds - padding.missingFrames / rate - kLengthSlackSeconds)
        return OutputLength::Shorter;
    if (seconds > *sourceSeconds + padding.extraFrames / rate + kLengthSlackSeconds)
        return OutputLength::Longer;
    return OutputLength::Whole;
}

std::optional<double> ReadDurationSeconds(const QString& log) {
    // Two blanks: the input's own line. A tag's lines are indented further,
    // and a file name never starts a line.
    static const QRegularExpression line(
        QStringLiteral("(?:^|[\\r\\n])  Duration: (\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?),"));
    const QRegularExpressionMatch m = line.match(log);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 +
           m.captured(3).toDouble();
}

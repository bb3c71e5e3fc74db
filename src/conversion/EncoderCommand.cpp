#include "EncoderCommand.h"

#include "options/Options.h"

#include <cmath>
#include <QFileInfo>

namespace {

// The option pieces between the two paths, each as its argument words; an
// empty list is a piece the options leave out. Both the display string and
// the argument list are made from these, so they cannot disagree.
struct CommandPieces {
    QStringList volume;
    QStringList codec;
    QStringList bitrate;
    QStringList rate;
};

// The factor "Lower the boost" applies; nothing when it does not apply or
// the peak is unknown.
std::optional<double> LoweredFactor(const Options& options, const FileAnalysis& analysis) {
    const std::optional<int> percent = options.volumePercent();
    if (!percent || options.clipMode() != ClipMode::LowerBoost || !analysis.peakDb)
        return std::nullopt;
    return LoweredGain(*percent / 100.0, *analysis.peakDb);
}

std::optional<LoudnessPlan> PlanFor(const Options& options, const FileAnalysis& analysis) {
    const std::optional<int> lufs = options.loudnessTargetLufs();
    if (!lufs)
        return std::nullopt;
    return PlanLoudness(analysis.loudness, *lufs, analysis.inputRateHz,
                        options.sampleRateHz().value_or(0));
}

QStringList VolumePiece(const Options& options, const FileAnalysis& analysis) {
    if (const std::optional<LoudnessPlan> plan = PlanFor(options, analysis))
        return plan->arguments; // empty unless the file is normalised
    const std::optional<int> percent = options.volumePercent();
    if (!percent)
        return {};
    switch (options.clipMode()) {
    case ClipMode::LetClip:
        return LetClipArguments(*percent);
    case ClipMode::LowerBoost:
        if (const std::optional<double> gain = LoweredFactor(options, analysis))
            return LoweredArguments(*gain);
        break;
    case ClipMode::LimitPeaks:
        break;
    }
    const FormatItem* format = options.format();
    return LimitArguments(*percent / 100.0, format ? format->limiterCeilingDb : kCeilingDb);
}


// The first audio stream and every cover picture, copied as it is; no other
// picture stream. A phone's video is a video stream as much as a cover is,
// and left to FFmpeg's own choice it would be decoded and encoded frame by
// frame as pictures only for the muxer to drop it (FLAC) or keep it (M4A).
// "V" names the video streams that are not covers, so mapping every picture
// stream and then taking those away leaves the covers.
const QStringList& CoverArguments() {
    static const QStringList words{QStringLiteral("-map"), QStringLiteral("0:a:0"),
                                   QStringLiteral("-map"), QStringLiteral("0:v?"),
                                   QStringLiteral("-map"), QStringLiteral("-0:V"),
                                   QStringLiteral("-c:v"), QStringLiteral("copy")};
    return words;
}

// Ogg files (Vorbis, Opus) keep their tags on the audio stream, where
// FFmpeg leaves them: an MP3, FLAC or M4A made from one would have no title
// and no artist. Those inputs have no file-wide tags to lose, so the
// stream's tags are made the output file's.
bool TagsOnAudioStream(const QString& inputPath) {
    const QString suffix = QFileInfo(inputPath).suffix().toLower();
    return suffix == QLatin1String("ogg") || suffix == QLatin1String("opus") ||
           suffix == QLatin1String("oga");
}

CommandPieces MakePieces(const Options& options, const QString& inputPath,
                         const FileAnalysis& analysis) {
    CommandPieces pieces;
    const FormatItem* format = options.format();
    if (format) {
        pieces.codec = QStringList{QStringLiteral("-acodec"), QString::fromLatin1(format->codec)};
        if (format->audioOnly)
            pieces.codec << QStringLiteral("-vn");
        else
            pieces.codec << CoverArguments();
        if (TagsOnAudioStream(inputPath))
            pieces.codec << QStringLiteral("-map_metadata") << QStringLiteral("0:s:a:0");
    }
    pieces.volume = VolumePiece(options, analysis);
    if (std::optional<int> kbps = options.bitrateKbps()) {
        if (format)
            kbps = BitrateFor(*format, *kbps);
        pieces.bitrate =
            QStringList{QStringLiteral("-ab"), QString::number(*kbps) + QLatin1Char('k')};
    }
    if (std::optional<int> hz = options.sampleRateHz()) {
        if (format)
            hz = SampleRateFor(*format, *hz);
        pieces.rate = QStringList{QStringLiteral("-ar"), QString::number(*hz)};
    }
    return pieces;
}

const QStringList& LeadingArguments() {
    static const QStringList words{QStringLiteral("-y"), QStringLiteral("-strict"),
                                   QStringLiteral("experimental"), QStringLiteral("-i")};
    return words;
}

} // namespace

QString GetOutputExtension(const Options& options) {
    const FormatItem* format = options.format();
    return format ? QString::fromLatin1(format->extension) : QString();
}

QString BuildEncoderParams(const Options& options, const QString& inputPath,
                           const QString& outputPath, const FileAnalysis& analysis) {
    const CommandPieces pieces = MakePieces(options, inputPath, analysis);
    const QString blank = QStringLiteral(" ");
    const QString quote = QStringLiteral("\"");

    // The paths go straight into their places rather than through a text
    // replacement over the whole line: that would also rewrite a
    // placeholder-like text inside the input path (a file called
    // "%DEST%.mp3"), and the shown line would then name the wrong input.
    QString text = LeadingArguments().join(blank);
    text += blank + quote + inputPath + quote + blank;
    text += pieces.volume.join(blank);
    text += blank;
    text += pieces.codec.join(blank);
    text += blank;
    text += pieces.bitrate.join(blank);
    text += blank;
    text += pieces.rate.join(blank);
    text += blank + quote + outputPath + quote;
    return text;
}

QStringList BuildEncoderArguments(const Options& options, const QString& inputPath,
                                  const QString& outputPath, const FileAnalysis& analysis) {
    const CommandPieces pieces = MakePieces(options, inputPath, analysis);
    QStringList arguments = LeadingArguments();
    arguments << inputPath;
    arguments << pieces.volume << pieces.codec << pieces.bitrate << pieces.rate;
    arguments << outputPath;
    return arguments;
}

AnalysisKind AnalysisNeeded(const Options& options) {
    if (options.loudnessTargetLufs())
        return AnalysisKind::Loudness;
    if (options.volumePercent() && options.clipMode() == ClipMode::LowerBoost)
        return AnalysisKind::Peak;
    return AnalysisKind::None;
}

QStringList AnalysisArguments(const Options& options, const QString& inputPath) {
    switch (AnalysisNeeded(options)) {
    case AnalysisKind::Peak:
        return PeakAnalysisArguments(inputPath);
    case AnalysisKind::Loudness:
        return LoudnessAnalysisArguments(inputPath, *options.loudnessTargetLufs());
    case AnalysisKind::None:
        break;
    }
    return {};
}

FileAnalysis ReadAnalysis(AnalysisKind kind, const QString& log) {
    FileAnalysis analysis;
    switch (kind) {
    case AnalysisKind::Peak:
        analysis.peakDb = ParsePeakDb(log);
        break;
    case AnalysisKind::Loudness:
        analysis.loudness = ParseLoudnessLog(log);
        analysis.inputRateHz = ParseInputSampleRate(log);
        break;
    case AnalysisKind::None:
        break;
    }
    return analysis;
}

std::optional<int> AppliedBoostPercent(const Options& options, const FileAnalysis& analysis) {
    const std::optional<double> gain = LoweredFactor(options, analysis);
    if (!gain)
        return std::nullopt;
    return static_cast<int>(std::lround(*gain * 100.0));
}

bool LeftAtItsLevel(const Options& options, const FileAnalysis& analysis) {
    const std::optional<LoudnessPlan> plan = PlanFor(options, analysis);
    return plan && plan->verdict == LoudnessVerdict::LeaveAsIs;
}

bool LoudnessNotMeasured(const Options& options, const FileAnalysis& analysis) {
    const std::optional<LoudnessPlan> plan = PlanFor(options, analysis);
    return plan && plan->verdict == LoudnessVerdict::NotMeasured;
}

#include "EncoderCommand.h"

#include "settings/Options.h"

#include <algorithm>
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

// The bitrate the encoder gets: a chosen one (moved to what the encoder
// accepts for this source), else the source's own rounded up for a lossy
// output; nothing for WAV and FLAC.
std::optional<int> BitrateFor(const Options& options, const FileAnalysis& analysis) {
    const FormatItem* format = options.format();
    if (!format)
        return options.bitrateKbps();
    if (IsLosslessFormat(*format))
        return options.bitrateKbps();
    const int rate = options.sampleRateHz().value_or(analysis.source.rateHz);
    const int channels = analysis.source.channels;
    // 0: the encoder takes no bitrate for this source and uses its own choice.
    const auto given = [](int kbps) { return kbps > 0 ? std::optional<int>(kbps) : std::nullopt; };
    if (const std::optional<int> chosen = options.bitrateKbps())
        return given(AcceptedBitrate(*format, *chosen, rate, channels));
    if (analysis.source.rateHz <= 0 && analysis.source.channels <= 0)
        return std::nullopt; // nothing known: the encoder's own default
    return given(FollowedBitrate(*format,
                                 analysis.source.lossless ? 0 : analysis.source.bitrateKbps, rate,
                                 channels));
}

// The limiter's ceiling for this output, lowered by what a decode check found.
double CeilingFor(const Options& options, const FileAnalysis& analysis) {
    const FormatItem* format = options.format();
    const double start =
        format ? LimiterCeilingDb(*format, BitrateFor(options, analysis).value_or(0)) : kCeilingDb;
    return start + analysis.ceilingShiftDb;
}

// WAV and FLAC limit with oversampled detection at the source's rate.
int OversampleRate(const Options& options, const FileAnalysis& analysis) {
    const FormatItem* format = options.format();
    if (!format || !IsLosslessFormat(*format))
        return 0;
    return options.sampleRateHz().value_or(analysis.source.rateHz);
}

// The factor "Lower the boost" applies; nothing when it does not apply or
// the peak is unknown.
std::optional<double> LoweredFactor(const Options& options, const FileAnalysis& analysis) {
    const std::optional<int> percent = options.volumePercent();
    if (!percent || options.clipMode() != ClipMode::LowerBoost || !analysis.peakDb)
        return std::nullopt;
    return LoweredGain(*percent / 100.0, *analysis.peakDb, CeilingFor(options, analysis));
}

QStringList VolumePiece(const Options& options, const FileAnalysis& analysis) {
    if (options.loudnessTargetLufs()) {
        const LoudnessStep step = PlanLoudnessStep(options, analysis);
        if (step.verdict != LoudnessVerdict::Normalize)
            return {};
        QString chain = QStringLiteral("volume=") + QString::number(step.gainDb, 'f', 2) +
                        QStringLiteral("dB");
        if (step.limited)
            chain += QLatin1Char(',') +
                     LimiterFilter(step.ceilingDb, OversampleRate(options, analysis));
        return {QStringLiteral("-af"), chain};
    }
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
    // A lossy output of a boost is decoded and checked afterwards; knowing the
    // source's level as well tells whether the file really came out louder.
    const FormatItem* format = options.format();
    const bool checked = format && !IsLosslessFormat(*format) && *percent > 100;
    return LimitArguments(*percent / 100.0, CeilingFor(options, analysis),
                          OversampleRate(options, analysis), checked);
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
    if (const std::optional<int> kbps = BitrateFor(options, analysis))
        pieces.bitrate =
            QStringList{QStringLiteral("-ab"), QString::number(*kbps) + QLatin1Char('k')};
    // A filter chain hands FLAC float samples, which it would write as
    // 24-bit: a 16-bit source stays 16-bit.
    if (format && QLatin1String(format->codec) == QLatin1String("flac") &&
        analysis.source.bitsPerSample == 16)
        pieces.codec << QStringLiteral("-sample_fmt") << QStringLiteral("s16");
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
    // The bitrate follows the source's, FLAC keeps its depth, and WAV/FLAC
    // limit at the source's rate: all read from the header.
    if (options.format())
        return AnalysisKind::Probe;
    return AnalysisKind::None;
}

QStringList AnalysisArguments(const Options& options, const QString& inputPath) {
    switch (AnalysisNeeded(options)) {
    case AnalysisKind::Peak:
        return PeakAnalysisArguments(inputPath);
    case AnalysisKind::Loudness:
        return EbuAnalysisArguments(inputPath);
    case AnalysisKind::Probe:
        return ProbeArguments(inputPath);
    case AnalysisKind::None:
        break;
    }
    return {};
}

Metering AnalysisMetering(AnalysisKind kind) {
    switch (kind) {
    case AnalysisKind::Peak:
        return Metering::SamplePeak;
    case AnalysisKind::Loudness:
        return Metering::TruePeak;
    case AnalysisKind::Probe:
    case AnalysisKind::None:
        break;
    }
    return Metering::None;
}

FileAnalysis ReadAnalysis(AnalysisKind kind, const QString& log,
                          const std::optional<LevelReading>& levels,
                          std::vector<LoudnessBlock> blocks) {
    FileAnalysis analysis = ReadAnalysis(kind, log);
    analysis.loudnessBlocks = std::move(blocks);
    if (!levels)
        return analysis;
    // Silence has no peak to plan with: -inf stays unknown, as in a log.
    if (kind == AnalysisKind::Peak && std::isfinite(levels->samplePeakDb))
        analysis.peakDb = levels->samplePeakDb;
    if (kind == AnalysisKind::Loudness) {
        if (std::isfinite(levels->truePeakDb))
            analysis.truePeakDb = levels->truePeakDb;
        TakeFramePeaks(analysis.loudnessBlocks, levels->framePeaksDb);
    }
    return analysis;
}

FileAnalysis ReadAnalysis(AnalysisKind kind, const QString& log) {
    FileAnalysis analysis;
    switch (kind) {
    case AnalysisKind::Peak:
        analysis.peakDb = ParsePeakDb(log);
        break;
    case AnalysisKind::Loudness:
        analysis.loudnessLufs = ParseIntegratedLoudness(log);
        analysis.truePeakDb = ParseTruePeak(log);
        analysis.loudness = ParseLoudnessLog(log); // an older log's loudnorm block
        break;
    case AnalysisKind::Probe:
    case AnalysisKind::None:
        break;
    }
    analysis.inputRateHz = ParseInputSampleRate(log);
    analysis.source = ParseSourceFacts(log);
    return analysis;
}

std::optional<int> AppliedBoostPercent(const Options& options, const FileAnalysis& analysis) {
    const std::optional<double> gain = LoweredFactor(options, analysis);
    if (!gain)
        return std::nullopt;
    return static_cast<int>(std::lround(*gain * 100.0));
}

bool LeftAtItsLevel(const Options& options, const FileAnalysis& analysis) {
    return options.loudnessTargetLufs() &&
           PlanLoudnessStep(options, analysis).verdict == LoudnessVerdict::LeaveAsIs;
}

bool LoudnessNotMeasured(const Options& options, const FileAnalysis& analysis) {
    return options.loudnessTargetLufs() &&
           PlanLoudnessStep(options, analysis).verdict == LoudnessVerdict::NotMeasured;
}

bool NeedsTooMuchGain(const Options& options, const FileAnalysis& analysis) {
    return options.loudnessTargetLufs() &&
           PlanLoudnessStep(options, analysis).verdict == LoudnessVerdict::TooQuiet;
}

LoudnessStep PlanLoudnessStep(const Options& options, const FileAnalysis& analysis) {
    LoudnessStep step;
    const std::optional<int> target = options.loudnessTargetLufs();
    if (!target || !analysis.loudnessLufs)
        return step;
    // ebur128 reports digital silence as -70 LUFS, its gate.
    if (!(*analysis.loudnessLufs > kSilenceBelowLufs)) {
        step.verdict = LoudnessVerdict::LeaveAsIs;
        return step;
    }
    const double gain = *target - *analysis.loudnessLufs;
    if (gain > kMostLoudnessGainDb) {
        step.verdict = LoudnessVerdict::TooQuiet;
        return step;
    }
    step.verdict = LoudnessVerdict::Normalize;
    step.targetLufs = *target;
    // A target promises its true peak too, so the format's ceiling applies
    // only when it is lower still.
    step.ceilingDb = std::min(kLoudnessTruePeakDb + analysis.ceilingShiftDb,
                              CeilingFor(options, analysis));
    // The true peak (or, unmeasured, the sample peak) after the gain decides
    // whether the limiter is needed at all: most files pass untouched.
    const std::optional<double> peak = analysis.truePeakDb ? analysis.truePeakDb : analysis.peakDb;
    step.limited = !peak || *peak + gain + analysis.gainCorrectionDb > step.ceilingDb;
    // What the limiter takes off is predicted from the first pass's frames,
    // so a limited file reaches its target in one encode; the check's
    // finding, if any, shifts the target the prediction aims at.
    if (step.limited && !analysis.loudnessBlocks.empty())
        step.gainDb = GainForLimitedLoudness(analysis.loudnessBlocks,
                                             *target - analysis.predictionOffsetLu, gain,
                                             step.ceilingDb);
    else
        step.gainDb = gain + analysis.gainCorrectionDb;
    return step;
}

std::optional<int> EffectiveBitrateKbps(const Options& options, const FileAnalysis& analysis) {
    return BitrateFor(options, analysis);
}

double EffectiveCeilingDb(const Options& options, const FileAnalysis& analysis) {
    return CeilingFor(options, analysis);
}

#include "EncoderCommand.h"

#include "engine/ffmpeg/CodecFacts.h"
#include "engine/ffmpeg/InputArguments.h"
#include "settings/Options.h"

#include <QFileInfo>

#include <cmath>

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

QStringList LevelPiece(const LevelPlan& plan) {
    switch (plan.volume()) {
    case LevelPlan::Volume::Unchanged:
        break;
    case LevelPlan::Volume::EncoderVolume:
        return LetClipArguments(*plan.chosenPercent());
    case LevelPlan::Volume::Lowered:
        return LoweredArguments(plan.factor(), plan.measuresSourceLevel());
    case LevelPlan::Volume::Limited:
        // Peaks that stay under the ceiling after the gain: nothing to limit.
        if (plan.plainGain())
            return {QStringLiteral("-af"), QStringLiteral("volume=") + FormatFactor(plan.factor())};
        return LimitArguments(plan.factor(), plan.ceilingDb(), plan.oversampleRateHz(),
                              plan.measuresSourceLevel(), plan.peaksOnly());
    case LevelPlan::Volume::ToLoudness: {
        QString chain = QStringLiteral("volume=") + QString::number(plan.gainDb(), 'f', 2) +
                        QStringLiteral("dB");
        if (plan.limited())
            chain += QLatin1Char(',') + LimiterFilter(plan.ceilingDb(), plan.oversampleRateHz());
        return {QStringLiteral("-af"), chain};
    }
    }
    return {};
}

// The level words with the voice leveller first, when the plan evens
// voices: put at the head of the filter chain (any volumedetect branch then
// reads the levelled source), or as the chain of its own.
QStringList VolumePiece(const LevelPlan& plan) {
    QStringList words = LevelPiece(plan);
    if (!plan.evensVoices())
        return words;
    QString leveller = VoiceLevellerFilter();
    if (const std::optional<double> gate = plan.pauseGateDb())
        leveller += QLatin1Char(',') + PauseGateFilter(*gate);
    // The encoder applies "-vol" where it reads the input, before any
    // filter: the leveller would take the boost back. The same gain goes
    // after it as a volume filter instead, still without a limiter.
    if (plan.volume() == LevelPlan::Volume::EncoderVolume)
        return {QStringLiteral("-af"), leveller + QStringLiteral(",volume=") +
                                           FormatFactor(*plan.chosenPercent() / 100.0)};
    const int filter = words.indexOf(QStringLiteral("-af"));
    if (filter >= 0 && filter + 1 < words.size())
        words[filter + 1] = leveller + QLatin1Char(',') + words[filter + 1];
    else
        words = QStringList{QStringLiteral("-af"), leveller} + words;
    return words;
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

CommandPieces MakePieces(const Options& options, const QString& inputPath, const LevelPlan& plan) {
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
    pieces.volume = VolumePiece(plan);
    if (const std::optional<int> kbps = plan.bitrateKbps())
        pieces.bitrate =
            QStringList{QStringLiteral("-ab"), QString::number(*kbps) + QLatin1Char('k')};
    // A filter chain hands FLAC float samples, which it would write as
    // 24-bit: a 16-bit source stays 16-bit.
    if (format && QLatin1String(format->codec) == QLatin1String("flac") &&
        plan.measurement().source.bitsPerSample == 16)
        pieces.codec << QStringLiteral("-sample_fmt") << QStringLiteral("s16");
    if (std::optional<int> hz = options.sampleRateHz()) {
        if (format)
            hz = SampleRateFor(*format, *hz);
        pieces.rate = QStringList{QStringLiteral("-ar"), QString::number(*hz)};
    }
    return pieces;
}

// The input's options and "-i" (InputArguments): the same words before the
// path in the shown line as in the argument list.
const QStringList& LeadingArguments() {
    static const QStringList words = QStringList{QStringLiteral("-y"), QStringLiteral("-strict"),
                                                 QStringLiteral("experimental")} +
                                     InputOptions() + QStringList{QStringLiteral("-i")};
    return words;
}

} // namespace

QString GetOutputExtension(const Options& options) {
    const FormatItem* format = options.format();
    return format ? QString::fromLatin1(format->extension) : QString();
}

QString OutputExtensionFor(const Options& options, const QString& sourcePath) {
    // Tags only copies the source's file: its container, and so its extension,
    // as it is written (a "Song.MP3" replaced in place keeps its name).
    if (options.tagsOnly())
        return QFileInfo(sourcePath).suffix();
    return GetOutputExtension(options);
}

QString BuildEncoderParams(const Options& options, const QString& inputPath,
                           const QString& outputPath, const LevelPlan& plan) {
    const CommandPieces pieces = MakePieces(options, inputPath, plan);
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
                                  const QString& outputPath, const LevelPlan& plan) {
    const CommandPieces pieces = MakePieces(options, inputPath, plan);
    QStringList arguments = LeadingArguments();
    arguments << inputPath;
    arguments << pieces.volume << pieces.codec << pieces.bitrate << pieces.rate;
    arguments << outputPath;
    return arguments;
}

AnalysisKind AnalysisNeeded(const Options& options) {
    // Tags only writes the loudness ebur128 measures, with the meter's peak.
    if (options.loudnessTargetLufs() || options.tagsOnly())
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
    // A peak or a loudness is measured on the audio the gain will be given;
    // tags only speak of the file as it is.
    const QString before =
        options.evenVoices && !options.tagsOnly() ? VoiceLevellerFilter() : QString();
    switch (AnalysisNeeded(options)) {
    case AnalysisKind::Peak:
        return PeakAnalysisArguments(inputPath, before);
    case AnalysisKind::Loudness:
        return LoudnessAnalysisArguments(inputPath, before);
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
        return Metering::Loudness;
    case AnalysisKind::Probe:
    case AnalysisKind::None:
        break;
    }
    return Metering::None;
}

FileAnalysis ReadAnalysis(AnalysisKind kind, const QString& log,
                          const std::optional<LevelReading>& levels) {
    FileAnalysis analysis;
    analysis.source = ParseSourceFacts(log);
    if (!levels)
        return analysis;
    // Silence has no peak to plan with: -inf stays unknown.
    if (kind == AnalysisKind::Peak && std::isfinite(levels->samplePeakDb))
        analysis.peakDb = levels->samplePeakDb;
    if (kind == AnalysisKind::Loudness)
        TakeLoudness(analysis, *levels);
    return analysis;
}

#include "Loudness.h"

#include "engine/levels/FileAnalysis.h"
#include "engine/ffmpeg/InputArguments.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The ceiling as the limiter's linear "limit", rounded the way FFmpeg's own
// examples write it (10^(-1/20) = 0.8913 as 0.891).
QString LimiterLimit(double ceilingDb) {
    return QString::number(std::pow(10.0, ceilingDb / 20.0), 'f', 3);
}

// How every pass reads its input: the whole file as one of the audio
// containers (InputArguments), audio only, no console questions and no
// progress lines.
QStringList PassInput(const QString& inputPath) {
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                       QStringLiteral("-nostats")} +
           InputArguments(inputPath) + QStringList{QStringLiteral("-vn")};
}

QStringList NullOutputAnalysis(const QString& inputPath, const QString& filter) {
    return PassInput(inputPath) + QStringList{QStringLiteral("-af"), filter, QStringLiteral("-f"),
                                              QStringLiteral("null"), QStringLiteral("-")};
}

// FFmpeg prints "-inf", "inf" and "nan" for measurements that have none;
// QString::toDouble does not read those in every Qt version.
std::optional<double> ReadNumber(QString text) {
    text = text.trimmed();
    const QString lower = text.toLower();
    if (lower == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    if (lower == QLatin1String("inf") || lower == QLatin1String("+inf"))
        return std::numeric_limits<double>::infinity();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || std::isnan(value))
        return std::nullopt;
    return value;
}

// The finite number the last match of `line` captured: a filter prints its
// summary at the end, after anything a tag or a path may have put earlier.
std::optional<double> LastFiniteNumber(const QString& log, const QRegularExpression& line) {
    QRegularExpressionMatchIterator it = line.globalMatch(log);
    QString last;
    while (it.hasNext())
        last = it.next().captured(1);
    const std::optional<double> value = last.isEmpty() ? std::nullopt : ReadNumber(last);
    if (!value || std::isinf(*value))
        return std::nullopt;
    return value;
}

} // namespace

QString FormatFactor(double factor) {
    QString text = QString::number(factor, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QStringList LetClipArguments(int percent) {
    // 256 is the encoder's unchanged level.
    return {QStringLiteral("-vol"), QString::number(percent * 256 / 100)};
}

QString LimiterFilter(double ceilingDb, int oversampleRateHz) {
    // level=false: the limiter would otherwise raise the whole output back
    // towards full scale, changing quiet material too. latency=1: without it
    // the limiter's look-ahead delays the audio by its attack time.
    const QString limiter = QStringLiteral("alimiter=limit=") + LimiterLimit(ceilingDb) +
                            QStringLiteral(":attack=17:release=100:level=false:latency=1");
    if (oversampleRateHz <= 0)
        return limiter;
    return QStringLiteral("aresample=%1,").arg(4 * oversampleRateHz) + limiter +
           QStringLiteral(",aresample=%1").arg(oversampleRateHz);
}

// The chain on one branch, volumedetect on another: the source's mean level
// read on the way, nearly free.
static QString WithSourceLevel(const QString& chain) {
    return QStringLiteral("asplit[main][level];[level]volumedetect,anullsink;[main]") + chain;
}

QStringList LimitArguments(double factor, double ceilingDb, int oversampleRateHz,
                           bool measureSourceLevel, bool limitPeaks) {
    QString chain = QStringLiteral("volume=") + FormatFactor(factor);
    if (factor > 1.0 || limitPeaks)
        chain += QLatin1Char(',') + LimiterFilter(ceilingDb, oversampleRateHz);
    if (measureSourceLevel)
        chain = WithSourceLevel(chain);
    return {QStringLiteral("-af"), chain};
}

QString VoiceLevellerFilter() {
    // Frames of 350 ms, the gain smoothed over 13 of them (4.5 s): a voice
    // that changes for longer is followed, syllables and words are not.
    // r: each frame's mean level, not its peak, is brought to -20 dBFS, so
    // the gain follows loudness; m: at most +23.5 dB; t: frames of near
    // silence get no gain of their own.
    return QStringLiteral("highpass=f=75,dynaudnorm=f=350:g=13:p=0.95:m=15:r=0.1:t=0.003");
}

QString PauseGateFilter(double thresholdDb) {
    // At most 24 dB down at 1:4 under the threshold, quick to open (10 ms)
    // so no syllable's start is lost, slow to close (300 ms).
    return QStringLiteral("agate=threshold=%1:ratio=4:range=0.0625:attack=10:release=300")
        .arg(QString::number(std::pow(10.0, thresholdDb / 20.0), 'f', 4));
}

std::optional<double> ParseMeanLevelDb(const QString& log) {
    static const QRegularExpression line(QStringLiteral("mean_volume:\\s*(\\S+) dB"));
    return LastFiniteNumber(log, line);
}

// The decoded audio goes on to standard output as 32-bit float WAV, where the
// program's own meter reads its levels (LevelMeter): ebur128's true peak
// would cost half of a loudness pass, and astats with volumedetect cost more
// than the pipe.
static QStringList PipedAnalysis(const QString& inputPath, const QString& filter = {}) {
    QStringList arguments = PassInput(inputPath);
    if (!filter.isEmpty())
        arguments << QStringLiteral("-af") << filter;
    // -flush_packets 0: the pipe gets the muxer's 32 KB pieces rather than
    // one per decoded frame (9 KB for an MP3), three and a half times fewer
    // wake-ups for the program that reads it. -map_metadata -1: the input's
    // tags would go into the header's LIST chunk, and one past the muxer's
    // 32 KB buffer is written with no size on a pipe, which leaves the
    // meter no way to find the samples.
    arguments << QStringLiteral("-map_metadata") << QStringLiteral("-1")
              << QStringLiteral("-c:a") << QStringLiteral("pcm_f32le")
              << QStringLiteral("-flush_packets") << QStringLiteral("0") << QStringLiteral("-f")
              << QStringLiteral("wav") << QStringLiteral("pipe:1");
    return arguments;
}

QStringList LoudnessAnalysisArguments(const QString& inputPath, const QString& before) {
    // The meter reads the loudness (libebur128) and, every 100 ms, the
    // momentary loudness and the true peak, from which a limited file's gain
    // is predicted: the encoder only decodes.
    return PipedAnalysis(inputPath, before);
}

QStringList DecodeCheckArguments(const QString& outputPath, CheckKind kind) {
    switch (kind) {
    case CheckKind::SamplePeak:
        // The meter reads the peak from the decoder's own float samples
        // (overs kept) and the mean level.
        return PipedAnalysis(outputPath);
    case CheckKind::Loudness:
        // The meter reads the loudness as the analysis did, dual mono included.
        return PipedAnalysis(outputPath);
    }
    return {};
}

QStringList ProbeArguments(const QString& inputPath) {
    // "-t 0": the header is read and printed, no sample is decoded.
    return PassInput(inputPath) + QStringList{QStringLiteral("-t"), QStringLiteral("0"),
                                              QStringLiteral("-f"), QStringLiteral("null"),
                                              QStringLiteral("-")};
}

QStringList PeakAnalysisArguments(const QString& inputPath, const QString& before) {
    return PipedAnalysis(inputPath, before);
}

QStringList QuickPeakArguments(const QString& inputPath) {
    return NullOutputAnalysis(inputPath, QStringLiteral("volumedetect"));
}

std::optional<double> ParseMaxLevelDb(const QString& log) {
    static const QRegularExpression line(QStringLiteral("max_volume:\\s*(\\S+) dB"));
    return LastFiniteNumber(log, line);
}

std::optional<double> ParseQuickPeakDb(const QString& log) {
    const std::optional<double> printed = ParseMaxLevelDb(log);
    return printed ? std::optional<double>(*printed + 0.05) : std::nullopt;
}

double LoweredGain(double chosenFactor, double peakDb, double ceilingDb) {
    if (std::isnan(peakDb) || std::isinf(peakDb))
        return chosenFactor;
    const double toCeiling = std::pow(10.0, (ceilingDb - peakDb) / 20.0);
    return std::max(std::min(1.0, chosenFactor), std::min(chosenFactor, toCeiling));
}

QStringList LoweredArguments(double gain, bool measureSourceLevel) {
    QString chain = QStringLiteral("volume=") + FormatFactor(gain);
    if (measureSourceLevel)
        chain = WithSourceLevel(chain);
    return {QStringLiteral("-af"), chain};
}

SourceFacts ParseSourceFacts(const QString& log) {
    SourceFacts facts;
    int end = log.indexOf(QLatin1String("Stream mapping:"));
    if (end < 0)
        end = log.indexOf(QLatin1String("Output #0"));
    const QString inputPart = end < 0 ? log : log.left(end);
    static const QRegularExpression stream(
        QStringLiteral("Stream #0:\\d+(?:\\[[^\\]]*\\])?(?:\\([^)]*\\))?: Audio: ([^\\n]*)"));
    const QRegularExpressionMatch m = stream.match(inputPart);
    if (!m.hasMatch())
        return facts;
    const QString line = m.captured(1);
    const QString codec = line.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(','));
    static const QStringList losslessCodecs{
        QStringLiteral("flac"), QStringLiteral("alac"), QStringLiteral("wavpack"),
        QStringLiteral("ape"),  QStringLiteral("tta"),  QStringLiteral("mlp"),
        QStringLiteral("truehd")};
    facts.lossless = codec.startsWith(QLatin1String("pcm_")) || losslessCodecs.contains(codec);
    static const QRegularExpression rate(QStringLiteral("(\\d+) Hz"));
    if (const QRegularExpressionMatch r = rate.match(line); r.hasMatch())
        facts.rateHz = r.captured(1).toInt();
    static const QRegularExpression layout(
        QStringLiteral("Hz, (mono|stereo|(\\d+) channels|(\\d+)\\.(\\d+)[^,]*)"));
    if (const QRegularExpressionMatch c = layout.match(line); c.hasMatch()) {
        if (c.captured(1) == QLatin1String("mono"))
            facts.channels = 1;
        else if (c.captured(1) == QLatin1String("stereo"))
            facts.channels = 2;
        else if (!c.captured(2).isEmpty())
            facts.channels = c.captured(2).toInt();
        else
            facts.channels = c.captured(3).toInt() + c.captured(4).toInt();
    }
    static const QRegularExpression depth(QStringLiteral(", ([su](8|16|32|64))p?(?: \\((\\d+) bit\\))?"));
    if (const QRegularExpressionMatch d = depth.match(line); d.hasMatch())
        facts.bitsPerSample = d.captured(3).isEmpty() ? d.captured(2).toInt() : d.captured(3).toInt();
    static const QRegularExpression kbps(QStringLiteral("(\\d+) kb/s"));
    if (const QRegularExpressionMatch b = kbps.match(line); b.hasMatch()) {
        facts.bitrateKbps = b.captured(1).toInt();
    } else {
        static const QRegularExpression fileRate(QStringLiteral("Duration: [^\\n]*bitrate: (\\d+) kb/s"));
        if (const QRegularExpressionMatch f = fileRate.match(inputPart); f.hasMatch())
            facts.bitrateKbps = f.captured(1).toInt();
    }
    if (facts.lossless)
        facts.bitrateKbps = 0;
    return facts;
}

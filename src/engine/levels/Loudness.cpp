#include "Loudness.h"

#include "engine/levels/FileAnalysis.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// loudnorm's fixed targets besides the integrated loudness: the true-peak
// ceiling sits below the sample ceiling because true peaks between samples
// run higher, and 11 LU keeps the range of ordinary music and speech.
constexpr double kLoudnessTruePeak = -1.5;
constexpr double kLoudnessRange = 11.0;

constexpr int kFallbackRateHz = 48000;

// The ceiling as the limiter's linear "limit", rounded the way FFmpeg's own
// examples write it (10^(-1/20) = 0.8913 as 0.891).
QString LimiterLimit(double ceilingDb) {
    return QString::number(std::pow(10.0, ceilingDb / 20.0), 'f', 3);
}

QString FormatDb(double value) {
    // Two decimals, as loudnorm prints its own measurements.
    return QString::number(value, 'f', 2);
}

// How every pass reads its input: the whole file, audio only, no console
// questions and no progress lines.
QStringList PassInput(const QString& inputPath) {
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
            QStringLiteral("-i"), inputPath, QStringLiteral("-vn")};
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

// loudnorm rejects measured values outside these ranges and the whole encode
// fails with it. Values that land on a bound (a float source louder than
// 0 LUFS) make loudnorm fall back to its own dynamic measurement, which still
// reaches the target.
double Clamp(double value, double low, double high) {
    return std::min(std::max(value, low), high);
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
                            QStringLiteral(":attack=10:release=100:level=false:latency=1");
    if (oversampleRateHz <= 0)
        return limiter;
    return QStringLiteral("aresample=%1,").arg(4 * oversampleRateHz) + limiter +
           QStringLiteral(",aresample=%1").arg(oversampleRateHz);
}

QStringList LimitArguments(double factor, double ceilingDb, int oversampleRateHz,
                           bool measureSourceLevel) {
    QString chain = QStringLiteral("volume=") + FormatFactor(factor);
    if (factor > 1.0)
        chain += QLatin1Char(',') + LimiterFilter(ceilingDb, oversampleRateHz);
    if (measureSourceLevel)
        chain = QStringLiteral("asplit[main][level];[level]volumedetect,anullsink;[main]") + chain;
    return {QStringLiteral("-af"), chain};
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
    // wake-ups for the program that reads it.
    arguments << QStringLiteral("-c:a") << QStringLiteral("pcm_f32le")
              << QStringLiteral("-flush_packets") << QStringLiteral("0") << QStringLiteral("-f")
              << QStringLiteral("wav") << QStringLiteral("pipe:1");
    return arguments;
}

QStringList EbuAnalysisArguments(const QString& inputPath) {
    // framelog=info: a line every 100 ms with the momentary loudness, from
    // which a limited file's gain is predicted together with the meter's
    // peak of the same 100 ms (the job takes those lines out of the log).
    return PipedAnalysis(inputPath, QStringLiteral("ebur128=framelog=info"));
}

QStringList DecodeCheckArguments(const QString& outputPath, CheckKind kind) {
    switch (kind) {
    case CheckKind::SamplePeak:
        // The meter reads the peak from the decoder's own float samples
        // (overs kept) and the mean level.
        return PipedAnalysis(outputPath);
    case CheckKind::Loudness:
        // framelog=verbose keeps the per-frame lines out of the log (this
        // FFmpeg refuses framelog=quiet); the summary is printed all the same.
        return PipedAnalysis(outputPath, QStringLiteral("ebur128=framelog=verbose"));
    }
    return {};
}

QStringList ProbeArguments(const QString& inputPath) {
    // "-t 0": the header is read and printed, no sample is decoded.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
            QStringLiteral("-i"),           inputPath,                  QStringLiteral("-vn"),
            QStringLiteral("-t"),           QStringLiteral("0"),        QStringLiteral("-f"),
            QStringLiteral("null"),         QStringLiteral("-")};
}

namespace {

std::optional<double> SummaryValue(const QString& log, const QString& pattern) {
    const int summary = log.lastIndexOf(QLatin1String("Summary:"));
    if (summary < 0)
        return std::nullopt;
    const QRegularExpression re(pattern);
    const QRegularExpressionMatch m = re.match(log, summary);
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<double> value = ReadNumber(m.captured(1));
    if (!value || std::isinf(*value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> ParseIntegratedLoudness(const QString& log) {
    return SummaryValue(log, QStringLiteral("\\bI:\\s*(\\S+)\\s*LUFS"));
}

std::optional<double> ParseTruePeak(const QString& log) {
    return SummaryValue(log, QStringLiteral("True peak:\\s*Peak:\\s*(\\S+)\\s*dBFS"));
}

QStringList PeakAnalysisArguments(const QString& inputPath) {
    return PipedAnalysis(inputPath);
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

std::optional<double> ParsePeakDb(const QString& log) {
    static const QRegularExpression line(QStringLiteral("Peak level dB:\\s*(\\S+)"));
    return LastFiniteNumber(log, line);
}

double LoweredGain(double chosenFactor, double peakDb, double ceilingDb) {
    if (std::isnan(peakDb) || std::isinf(peakDb))
        return chosenFactor;
    const double toCeiling = std::pow(10.0, (ceilingDb - peakDb) / 20.0);
    return std::max(std::min(1.0, chosenFactor), std::min(chosenFactor, toCeiling));
}

QStringList LoweredArguments(double gain) {
    return {QStringLiteral("-af"), QStringLiteral("volume=") + FormatFactor(gain)};
}

QStringList LoudnessAnalysisArguments(const QString& inputPath, double targetLufs) {
    const QString filter = QStringLiteral("loudnorm=I=%1:TP=%2:LRA=%3:print_format=json")
                               .arg(FormatFactor(targetLufs), FormatFactor(kLoudnessTruePeak),
                                    FormatFactor(kLoudnessRange));
    return NullOutputAnalysis(inputPath, filter);
}

std::optional<LoudnessMeasurement> ParseLoudnessLog(const QString& log) {
    // The block follows loudnorm's own log line; a '{' in a path or a tag
    // printed earlier must not be taken for it.
    const int from =
        std::max(0, static_cast<int>(log.lastIndexOf(QLatin1String("Parsed_loudnorm"))));
    const int open = log.indexOf(QLatin1Char('{'), from);
    if (open < 0)
        return std::nullopt;
    const int close = log.indexOf(QLatin1Char('}'), open);
    const QString block = log.mid(open, close < 0 ? -1 : close - open + 1);

    auto field = [&block](const char* name) -> std::optional<double> {
        const QRegularExpression re(
            QStringLiteral("\"%1\"\\s*:\\s*\"([^\"]*)\"").arg(QLatin1String(name)));
        const QRegularExpressionMatch m = re.match(block);
        return m.hasMatch() ? ReadNumber(m.captured(1)) : std::nullopt;
    };

    const auto i = field("input_i");
    const auto tp = field("input_tp");
    const auto lra = field("input_lra");
    const auto thresh = field("input_thresh");
    const auto offset = field("target_offset");
    if (!i || !tp || !lra || !thresh || !offset)
        return std::nullopt;
    return LoudnessMeasurement{*i, *tp, *lra, *thresh, *offset};
}

int ParseInputSampleRate(const QString& log) {
    // Only the input part: the output part names loudnorm's 192 kHz.
    int end = log.indexOf(QLatin1String("Stream mapping:"));
    if (end < 0)
        end = log.indexOf(QLatin1String("Output #0"));
    const QString inputPart = end < 0 ? log : log.left(end);

    // The stream the encoder used: "Stream #0:1 -> #0:0 (...)".
    QString used;
    static const QRegularExpression mapping(QStringLiteral("Stream #0:(\\d+) -> #0:0"));
    const QRegularExpressionMatch m = mapping.match(log);
    if (m.hasMatch())
        used = m.captured(1);

    // "Stream #0:0[0x1c0](eng): Audio: mp2, 48000 Hz, stereo, ..."
    static const QRegularExpression stream(
        QStringLiteral("Stream #0:(\\d+)(?:\\[[^\\]]*\\])?(?:\\([^)]*\\))?: Audio: [^\\n]*?, "
                       "(\\d+) Hz"));
    int first = 0;
    QRegularExpressionMatchIterator it = stream.globalMatch(inputPart);
    while (it.hasNext()) {
        const QRegularExpressionMatch s = it.next();
        const int rate = s.captured(2).toInt();
        if (used.isEmpty() || s.captured(1) == used)
            return rate;
        if (first == 0)
            first = rate;
    }
    return first;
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

LoudnessPlan PlanLoudness(const std::optional<LoudnessMeasurement>& measured, double targetLufs,
                          int inputRateHz, int chosenRateHz) {
    LoudnessPlan plan;
    if (!measured)
        return plan;
    // input_i is -inf for digital silence and anything below the absolute
    // gate is noise floor: raising it to the target would only be hiss.
    if (!(measured->inputI >= kSilenceBelowLufs)) {
        plan.verdict = LoudnessVerdict::LeaveAsIs;
        return plan;
    }
    if (std::isinf(measured->inputTp) || std::isinf(measured->inputThresh) ||
        std::isinf(measured->targetOffset))
        return plan;

    QString chain =
        QStringLiteral("loudnorm=I=%1:TP=%2:LRA=%3:measured_I=%4:measured_TP=%5:measured_LRA=%6:"
                       "measured_thresh=%7:offset=%8:linear=true")
            .arg(FormatFactor(targetLufs), FormatFactor(kLoudnessTruePeak),
                 FormatFactor(kLoudnessRange), FormatDb(Clamp(measured->inputI, -99, 0)),
                 FormatDb(Clamp(measured->inputTp, -99, 99)),
                 FormatDb(Clamp(measured->inputLra, 0, 99)),
                 FormatDb(Clamp(measured->inputThresh, -99, 0)),
                 FormatDb(Clamp(measured->targetOffset, -99, 99)));
    if (chosenRateHz <= 0)
        chain += QStringLiteral(",aformat=sample_rates=") +
                 QString::number(inputRateHz > 0 ? inputRateHz : kFallbackRateHz);

    plan.verdict = LoudnessVerdict::Normalize;
    plan.arguments = QStringList{QStringLiteral("-af"), chain};
    return plan;
}

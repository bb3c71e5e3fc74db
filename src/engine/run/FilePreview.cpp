#include "engine/run/FilePreview.h"

#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/ffmpeg/InputArguments.h"
#include "engine/levels/Loudness.h"
#include "engine/mp3/Mp3Gain.h"
#include "engine/run/FileConversion.h"
#include "platform/Error.h"
#include "platform/FileOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Before the passage, so that the limiter (100 ms release) and the voice
// leveller (its gain smoothed over 4.5 s) meet it as they would in the whole
// file; after it, so that no encoder's end padding reaches into it.
constexpr double kPrerollSeconds = 5.0;
constexpr double kPostrollSeconds = 1.0;
constexpr double kBlockSeconds = 0.1;

QString Seconds(double value) {
    return QString::number(std::max(0.0, value), 'f', 6);
}

// How long one frame of the format's encoder lasts, in seconds; 0 for an
// encoder without frames (PCM, FLAC's are its own). A passage encoded from
// a whole number of frames into the file has the frame grid the whole
// file's encode has there, and with it the same coding noise and peaks.
double FrameSeconds(const Options& options, int sourceRateHz) {
    const FormatItem* format = options.format();
    if (!format)
        return 0;
    const QLatin1String codec(format->codec);
    int rate = options.sampleRateHz().value_or(sourceRateHz);
    if (codec == QLatin1String("libopus"))
        return 0.02; // 960 samples at 48 kHz, whatever the source's rate
    if (rate <= 0)
        return 0;
    if (codec == QLatin1String("libmp3lame"))
        return (rate >= 32000 ? 1152.0 : 576.0) / rate;
    if (codec == QLatin1String("aac"))
        return 1024.0 / rate;
    if (codec == QLatin1String("ac3") || codec == QLatin1String("eac3"))
        return 1536.0 / rate;
    if (codec == QLatin1String("libvorbis") || codec == QLatin1String("wmav2"))
        return 2048.0 / rate;
    return 0;
}

// The passage of `path` from `start` for `seconds`: FFmpeg's input options,
// the seek and the length, then the input.
QStringList CutInput(const QString& path, double start, double seconds) {
    return InputOptions() + QStringList{QStringLiteral("-ss"), Seconds(start),
                                        QStringLiteral("-t"), Seconds(seconds),
                                        QStringLiteral("-i"), path};
}

// The first audio stream as 16-bit WAV, what every player takes; `filter`
// before it when given.
QStringList ToWav(const QString& wavPath, const QString& filter = {}) {
    QStringList words{QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-vn")};
    if (!filter.isEmpty())
        words << QStringLiteral("-af") << filter;
    words << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << wavPath;
    return words;
}

int NextPreviewNumber() {
    static int number = 0;
    return ++number;
}

} // namespace

PreviewSpan LoudestSpan(const std::vector<LoudnessBlock>& blocks, double fileSeconds,
                        double seconds) {
    PreviewSpan span;
    span.seconds = std::min(seconds, std::max(0.0, fileSeconds));
    const int window = int(std::lround(span.seconds / kBlockSeconds));
    if (blocks.empty() || window <= 0 || fileSeconds <= seconds)
        return span;
    // Each block's energy, the mean of the window's energies compared by a
    // running sum; silent blocks (-inf) add nothing.
    std::vector<double> energy(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const double lufs = blocks[i].momentaryLufs;
        energy[i] = std::isfinite(lufs) ? std::pow(10.0, lufs / 10.0) : 0.0;
    }
    const size_t n = std::min(energy.size(), size_t(window));
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += energy[i];
    double best = sum;
    size_t bestEnd = n; // the window's blocks are [bestEnd - n, bestEnd)
    for (size_t end = n + 1; end <= energy.size(); ++end) {
        sum += energy[end - 1] - energy[end - 1 - n];
        if (sum > best) {
            best = sum;
            bestEnd = end;
        }
    }
    // Centred on where the window's energy lies: among the many windows
    // that hold a short loud part whole, the one with it in the middle. A
    // block's momentary loudness is the 400 ms ending with it.
    double weighted = 0;
    for (size_t i = bestEnd - n; i < bestEnd; ++i)
        weighted += energy[i] * ((double(i) + 1) * kBlockSeconds - 0.2);
    const double centre = best > 0 ? weighted / best : (double(bestEnd) - n / 2.0) * kBlockSeconds;
    span.startSeconds =
        std::clamp(centre - span.seconds / 2, 0.0, std::max(0.0, fileSeconds - span.seconds));
    return span;
}

FilePreview::FilePreview(const Options& options, const QString& sourcePath,
                         const SourceMeasurement& measured, const QString& folder,
                         std::optional<AlbumLevel> album, QObject* parent)
    : QObject(parent), m_options(options), m_sourcePath(sourcePath), m_measured(measured),
      m_album(std::move(album)) {
    m_span = LoudestSpan(measured.analysis.loudnessBlocks, measured.seconds(), kSeconds);
    m_prerollSeconds = std::min(kPrerollSeconds, m_span.startSeconds);
    // The encode starts on a frame of the whole file's encode.
    if (const double frame = FrameSeconds(options, measured.rateHz); frame > 0) {
        const double from = std::floor((m_span.startSeconds - m_prerollSeconds) / frame) * frame;
        m_prerollSeconds = m_span.startSeconds - from;
    }
    const QString stem = folder + QStringLiteral("preview%1-").arg(NextPreviewNumber());
    QString extension = OutputExtensionFor(options, sourcePath);
    if (extension.isEmpty())
        extension = QFileInfo(sourcePath).suffix();
    m_encodedPath = stem + QStringLiteral("result.") + extension;
    m_originalWav = stem + QStringLiteral("original.wav");
    m_resultWav = stem + QStringLiteral("result.wav");
    m_logPath = stem + QStringLiteral("log.txt");
}

FilePreview::~FilePreview() {
    m_job.reset();
    for (const QString& path : {m_encodedPath, m_originalWav, m_resultWav, m_logPath})
        ForceDeleteFile(path);
}

void FilePreview::start() {
    // The passage as it is comes first: it is what is played first.
    m_step = Step::Original;
    run(Step::Original, QStringList{QStringLiteral("-y")} +
                            CutInput(m_sourcePath, m_span.startSeconds, m_span.seconds) +
                            ToWav(m_originalWav));
}

void FilePreview::stop() {
    if (m_job)
        m_job->stop();
    else
        finish(false);
}

void FilePreview::run(Step step, const QStringList& arguments, Metering metering) {
    m_step = step;
    EncoderRequest request;
    request.program = GetEncoderPath();
    request.arguments = arguments;
    request.workingFolder = GetEncoderFolder();
    request.logPath = m_logPath;
    request.quotedPaths = {m_sourcePath, m_encodedPath};
    request.commandLine = QStringLiteral("ffmpeg ") + arguments.join(QLatin1Char(' '));
    request.metering = metering;
    m_job = std::make_unique<EncoderJob>(request);
    connect(m_job.get(), &EncoderJob::finished, this, &FilePreview::onJobFinished,
            Qt::QueuedConnection);
    m_job->start();
}

bool FilePreview::jobSucceeded() const {
    const EncoderOutcome& outcome = m_job->outcome();
    return outcome.started && !outcome.stopped && outcome.exitedNormally &&
           outcome.exitCode == 0 && outcome.errorText.isEmpty();
}

void FilePreview::onJobFinished() {
    if (!m_job || m_finished)
        return;
    m_log += m_job->outcome().log + QLatin1Char('\n');
    if (!jobSucceeded()) {
        finish(false);
        return;
    }
    switch (m_step) {
    case Step::Original:
        startAfterOriginal();
        return;
    case Step::Analysis: {
        const EncoderOutcome outcome = m_job->outcome();
        if (m_losslessDb) {
            // The run's own reading of the decoded peak caps the steps.
            int steps = int(std::lround(*m_losslessDb / kMp3GainStepDb));
            if (const std::optional<double> peak = ParseQuickPeakDb(outcome.log))
                steps = LosslessStepsUnderCeiling(steps, *peak);
            if (m_album && m_album->losslessSteps)
                steps = std::min(steps, *m_album->losslessSteps);
            m_losslessDb = steps * kMp3GainStepDb;
            run(Step::Result,
                QStringList{QStringLiteral("-y")} +
                    CutInput(m_sourcePath, m_span.startSeconds, m_span.seconds) +
                    ToWav(m_resultWav, QStringLiteral("volume=%1dB").arg(*m_losslessDb, 0, 'f', 2)));
            return;
        }
        const AnalysisKind kind = AnalysisNeeded(m_options);
        m_plan.emplace(m_options, ReadAnalysis(kind, outcome.log, outcome.levels), m_album);
        startEncode();
        return;
    }
    case Step::Encode:
        if (m_plan->decodeCheck()) {
            run(Step::Check, DecodeCheckArguments(m_encodedPath, m_plan->checkKind()),
                Metering::Loudness);
            return;
        }
        break;
    case Step::Check:
        afterCheck();
        return;
    case Step::Result:
        finish(true);
        return;
    }
    // The encoded passage, its extra seconds cut away.
    run(Step::Result, QStringList{QStringLiteral("-y")} +
                          CutInput(m_encodedPath, m_prerollSeconds, m_span.seconds) +
                          ToWav(m_resultWav));
}

void FilePreview::startAfterOriginal() {
    // Tags only leaves the audio as it is.
    if (m_options.tagsOnly()) {
        QFile::remove(m_resultWav);
        if (!QFile::copy(m_originalWav, m_resultWav)) {
            finish(false);
            return;
        }
        QTimer::singleShot(0, this, [this] { finish(true); });
        return;
    }
    if (LosslessPathAsked(m_options)) {
        std::optional<Mp3GainMap> map;
        try {
            map = MapMp3Gains(ReadFileBytes(m_sourcePath));
        } catch (const platform::Error&) {
        }
        if (map && map->scan.gainFields > 0) {
            const double db = 20.0 * std::log10(*m_options.volumePercent() / 100.0);
            m_losslessDb = std::min(GainStepsForDb(db), map->scan.stepsUp()) * kMp3GainStepDb;
            if (m_options.clipMode() != ClipMode::LetClip) {
                run(Step::Analysis, QuickPeakArguments(m_sourcePath));
                return;
            }
            run(Step::Result,
                QStringList{QStringLiteral("-y")} +
                    CutInput(m_sourcePath, m_span.startSeconds, m_span.seconds) +
                    ToWav(m_resultWav, QStringLiteral("volume=%1dB").arg(*m_losslessDb, 0, 'f', 2)));
            return;
        }
    }
    // The plan from the whole file's measurement, as the run takes it; with
    // voices evened the run measures the levelled sound, and so does this.
    const AnalysisKind kind = AnalysisNeeded(m_options);
    if (m_options.evenVoices && kind != AnalysisKind::None && kind != AnalysisKind::Probe) {
        run(Step::Analysis, AnalysisArguments(m_options, m_sourcePath), AnalysisMetering(kind));
        return;
    }
    m_plan.emplace(m_options, AnalysisFor(kind, m_measured), m_album);
    startEncode();
}

void FilePreview::startEncode() {
    // The run's own arguments, with the passage and its extra seconds cut
    // from the input: the seek and the length go just before "-i".
    QStringList arguments =
        BuildEncoderArguments(m_options, m_sourcePath, m_encodedPath, *m_plan);
    const qsizetype input = arguments.indexOf(QStringLiteral("-i"));
    if (input < 0) {
        finish(false);
        return;
    }
    const double from = m_span.startSeconds - m_prerollSeconds;
    const double length = m_prerollSeconds + m_span.seconds + kPostrollSeconds;
    arguments.insert(input, Seconds(length));
    arguments.insert(input, QStringLiteral("-t"));
    arguments.insert(input, Seconds(from));
    arguments.insert(input, QStringLiteral("-ss"));
    ForceDeleteFile(m_encodedPath);
    run(Step::Encode, arguments);
}

void FilePreview::afterCheck() {
    const EncoderOutcome& check = m_job->outcome();
    const auto level = [&check](double LevelReading::*which) {
        const double value = check.levels ? (*check.levels).*which : NAN;
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    // The peaks as the run's check reads them; the loudness is the whole
    // output's to judge, not a passage's.
    CheckReading decoded;
    if (m_plan->checkKind() == CheckKind::SamplePeak)
        decoded.samplePeakDb = level(&LevelReading::samplePeakDb);
    decoded.truePeakDb = level(&LevelReading::truePeakDb);
    const CheckFinding finding = m_plan->judgeCheck(decoded);
    if (!finding.why.isEmpty() && m_reEncodes < LevelPlan::kMostReEncodes) {
        ++m_reEncodes;
        m_plan->correct(finding.next);
        startEncode();
        return;
    }
    run(Step::Result, QStringList{QStringLiteral("-y")} +
                          CutInput(m_encodedPath, m_prerollSeconds, m_span.seconds) +
                          ToWav(m_resultWav));
}

void FilePreview::finish(bool made) {
    if (m_finished)
        return;
    m_finished = true;
    // Never from inside start() or stop(): the receiver may delete us.
    QTimer::singleShot(0, this, [this, made] { emit finished(made); });
}

#include "BatchRun.h"

#include "conversion/EncoderCommand.h"
#include "conversion/EncoderPaths.h"
#include "conversion/Mp3Gain.h"
#include "conversion/OutputNames.h"
#include "conversion/WorkFolder.h"
#include "options/Options.h"
#include "platform/Error.h"
#include "platform/SoundPlayer.h"
#include "texts/Messages.h"
#include "util/FileOperations.h"
#include "util/Folders.h"
#include "util/PowerOff.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace {

const QString kCannotStartEncoder = QStringLiteral("Cannot start FFMPEG");
// The encoder's own words for a result that holds no audio at all.
const QString kOutputEmpty = QStringLiteral("Output file is empty, nothing was encoded");
// The bar's steps per file when it covers the whole batch.
constexpr int kStepsPerFile = 1000;

bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}

bool IsRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<QPair<quint64, quint64>> FileId(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return QPair<quint64, quint64>(st.st_dev, st.st_ino);
}

// Whether two paths name the same file or folder on disk (device and inode),
// whatever their spelling.
bool SameFile(const QString& a, const QString& b) {
    const auto ia = FileId(a);
    return ia && ia == FileId(b);
}

QString Cleaned(const QString& path) {
    return QDir::cleanPath(path);
}

QString ErrorStatus(const QString& errorText) {
    return Text(Msg::sError5) + ' ' + errorText;
}

} // namespace

// One file on its way through the run: an analysis pass when the options
// need the file's level first, then the encode (or the lossless MP3 edit).
struct BatchRun::Task {
    enum class Step { Analysing, Encoding };
    int row = -1;
    int slot = -1;
    Step step = Step::Encoding;
    QString sourcePath;
    QString inputPath;
    QString stagingPath; // empty when the source is read in place
    bool sourceIsStagingPath = false;
    QString outputPath;
    QString partialPath;
    QString logPath;
    AnalysisKind analysisKind = AnalysisKind::None;
    FileAnalysis analysis;
    QString analysisLog;
    bool lossless = false; // the MP3's own frames get the gain
    int losslessSteps = 0;
    int analysisSeconds = 0; // the first pass's share of the bar
    std::unique_ptr<EncoderJob> job;
};

namespace {

// The lossless MP3 path applies when nothing but the level is to change:
// MP3 to MP3 at a percentage, no new bitrate or rate.
bool LosslessPathAsked(const Options& options) {
    const FormatItem* format = options.format();
    return options.losslessMp3Boost() && options.volumePercent() && format &&
           QLatin1String(format->extension) == QLatin1String("mp3") && !options.bitrateKbps() &&
           !options.sampleRateHz();
}

// One decimal, the locale's own separator, "+7.5".
QString DbText(double db) {
    return QLocale().toString(db, 'f', 1);
}

} // namespace

void EndOfRunActions::shutdown() {
    ShutdownWindows();
}

void EndOfRunActions::playSound(const QString& wavPath) {
    platform::PlaySoundSync(wavPath);
}

BatchRun::BatchRun(FileRows& rows, RunView& view, const Options& options,
                   EndOfRunActions& endActions, QObject* parent)
    : QObject(parent), m_rows(rows), m_view(view), m_options(options), m_endActions(endActions) {}

BatchRun::~BatchRun() {
    // Jobs end their encoders as they go; what they wrote is not kept.
    for (const auto& task : m_tasks) {
        if (task->job)
            disconnect(task->job.get(), nullptr, this, nullptr);
        task->job.reset();
        ForceDeleteFile(task->partialPath);
        if (!task->stagingPath.isEmpty() && !task->sourceIsStagingPath)
            ForceDeleteFile(task->stagingPath);
    }
}

QString BatchRun::PartialOutputPath(const QString& outputPath) {
    // A short name derived from the output's, so that a run that was killed
    // is cleaned up by the next run of the same output, and so that a long
    // file name cannot push it past the system's name limit.
    const QFileInfo info(outputPath);
    const QByteArray digest =
        QCryptographicHash::hash(info.fileName().toUtf8(), QCryptographicHash::Sha1).toHex();
    QString name = ".loudmill-partial-" + QString::fromLatin1(digest.left(16));
    const QString extension = info.suffix();
    if (!extension.isEmpty() && extension.size() <= 16)
        name += '.' + extension;
    return WithDelimiter(info.path()) + name;
}

// Why Start must not begin, as the box's text; empty when it may.
QString BatchRun::refusal() const {
    if (m_rows.rowCount() == 0)
        return Text(Msg::sError1);
    const QString folder = m_options.outputFolder();
    // The encoder runs in its own folder: a relative folder would name
    // another place there than the one the user sees.
    if (!folder.isEmpty() && !QDir::isAbsolutePath(folder))
        return Text(Msg::sError7);
    if (!QFileInfo(folder).isDir())
        return Text(Msg::sError2);
    if (!IsUsableNameTemplate(m_options.nameTemplate()))
        return Text(Msg::sError8);
    if (WorkFolder().isEmpty())
        return Text(Msg::sError9);
    return QString();
}

int BatchRun::filesAtOnce() const {
    return std::max(1, m_options.filesAtOnce());
}

void BatchRun::btnConvertClick() {
    // Start is enabled again while stopped files are still being ended; that
    // click must not begin a second run inside the first.
    if (m_running)
        return;
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        m_view.showWarning(refused);
        return;
    }

    m_running = true;
    m_ending = false;
    m_view.showRunState(RunState::Running);
    StopRequested = false;
    CloseRequested = false;
    m_rowTotal = m_rows.rowCount();
    m_nextRow = 0;
    m_rowsDone = 0;
    m_claimedOutputs.clear();
    collectListedSources();
    m_wholeBatchBar = filesAtOnce() > 1;
    m_view.setPosition(0);
    m_view.setMaximum(m_wholeBatchBar ? m_rowTotal * kStepsPerFile : 0);
    startMoreFiles();
}

void BatchRun::btnStopClick() {
    if (!m_running || m_ending) {
        StopRequested = true;
        return;
    }
    StopRequested = true;
    m_view.showRunState(RunState::Stopping);
    for (const auto& task : m_tasks)
        if (task->job)
            task->job->stop();
    if (m_tasks.empty() && !m_startingFiles)
        endRun();
}

void BatchRun::close() {
    CloseRequested = true;
    if (!m_running) {
        emit finished();
        return;
    }
    if (m_ending)
        return; // finished() follows once the end-of-run actions are done
    for (const auto& task : m_tasks)
        if (task->job)
            task->job->stop();
    if (m_tasks.empty() && !m_startingFiles)
        endRun();
}

void BatchRun::collectListedSources() {
    m_listedSources.clear();
    m_listedFiles.clear();
    for (int row = 0; row < m_rows.rowCount(); ++row) {
        const QString path = m_rows.folder(row) + m_rows.caption(row);
        m_listedSources.insert(Cleaned(path));
        if (const auto id = FileId(path))
            m_listedFiles.insert(*id);
    }
}

void BatchRun::startMoreFiles() {
    m_startingFiles = true;
    while (!StopRequested && !CloseRequested && m_nextRow < m_rowTotal &&
           m_nextRow < m_rows.rowCount() && int(m_tasks.size()) < filesAtOnce()) {
        const int row = m_nextRow++;
        try {
            startRow(row);
        } catch (const std::exception& e) {
            // A refused deletion or copy...: this file's failure, not the run's.
            endRowEarly(row, ErrorStatus(QString::fromUtf8(e.what())));
        }
        showProgress();
    }
    m_startingFiles = false;
    if (m_tasks.empty())
        endRun();
}

// An output name that no other listed file and no other output of this run
// has: "<name> (2).<ext>", "<name> (3).<ext>", ... on a clash. The row's own
// source may be replaced (that is writing over it on purpose); a file left by
// an earlier run may be too.
QString BatchRun::freeOutputPath(const QString& wanted, const QString& sourcePath) const {
    const auto ownSource = FileId(sourcePath);
    const auto clashes = [&](const QString& candidate) {
        const QString cleaned = Cleaned(candidate);
        if (m_claimedOutputs.contains(cleaned))
            return true;
        if (cleaned == Cleaned(sourcePath))
            return false;
        if (m_listedSources.contains(cleaned))
            return true;
        const auto id = FileId(candidate);
        return id && id != ownSource && m_listedFiles.contains(*id);
    };
    if (!clashes(wanted))
        return wanted;
    const QFileInfo info(wanted);
    const QString folder = WithDelimiter(info.path());
    const QString base = info.completeBaseName();
    const QString extension = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = folder + QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension);
        if (!clashes(candidate))
            return candidate;
    }
}

void BatchRun::startRow(int row) {
    if (!m_wholeBatchBar) {
        m_view.setPosition(0);
        m_view.setMaximum(0);
    }
    const QString folder = m_rows.folder(row);
    const QString fileName = m_rows.caption(row);
    const QString sourcePath = folder + fileName;
    if (!Exists(sourcePath)) {
        endRowEarly(row, Text(Msg::sError3));
        return;
    }
    // A pipe or a device would block the copy or the encoder for ever.
    if (!IsRegularFile(sourcePath)) {
        endRowEarly(row, Text(Msg::sError4));
        return;
    }

    auto task = std::make_unique<Task>();
    task->row = row;
    task->sourcePath = sourcePath;
    int slot = 0;
    while (m_slotsInUse.count(slot))
        ++slot;
    task->slot = slot;

    // The source is read from a private copy when the output goes into its
    // own folder. A source that already lies in the private folder is its
    // own copy and is never deleted here.
    const QString outputFolderText = WithDelimiter(m_options.outputFolder());
    const bool stage = m_options.sameFolderAsSource() ||
                       folder.compare(outputFolderText, Qt::CaseInsensitive) == 0 ||
                       SameFile(folder, outputFolderText);
    QString inputPath = sourcePath;
    if (stage) {
        const QString stagingFolder = WorkFolder() + QStringLiteral("copy%1/").arg(slot + 1);
        QDir().mkpath(stagingFolder);
        task->stagingPath = stagingFolder + fileName;
        task->sourceIsStagingPath = SameFile(sourcePath, task->stagingPath);
        if (!task->sourceIsStagingPath) {
            // An older copy that cannot be removed must never be converted
            // in this file's place.
            if (!ForceDeleteFile(task->stagingPath) ||
                !QFile::copy(sourcePath, task->stagingPath) || !Exists(task->stagingPath)) {
                ForceDeleteFile(task->stagingPath);
                endRowEarly(row, Text(Msg::sError6));
                return;
            }
        }
        inputPath = task->stagingPath;
    }
    if (!Exists(inputPath)) {
        endRowEarly(row, Text(Msg::sError3));
        return;
    }

    m_rows.setStatus(row, Text(Msg::sMex1));
    // Stop or close may have come with that very status.
    if (StopRequested || CloseRequested) {
        if (!task->stagingPath.isEmpty() && !task->sourceIsStagingPath)
            ForceDeleteFile(task->stagingPath);
        endRowEarly(row, Text(Msg::sMex2));
        return;
    }

    const QString outputFolder =
        WithDelimiter(m_options.sameFolderAsSource() ? folder : m_options.outputFolder());
    task->outputPath = freeOutputPath(outputFolder + outputNameFor(inputPath), sourcePath);
    m_claimedOutputs.insert(Cleaned(task->outputPath));
    // The encoder writes under a hidden name; only a complete output replaces
    // what is at the output path, which may be the source itself.
    task->partialPath = PartialOutputPath(task->outputPath);
    task->logPath = LogFileNameFor(slot);
    task->inputPath = inputPath;
    ForceDeleteFile(task->partialPath);

    task->analysisKind = AnalysisNeeded(m_options);
    if (LosslessPathAsked(m_options)) {
        const Mp3Scan scan = ScanMp3(ReadFileBytes(inputPath));
        if (scan.isMp3 && scan.gainFields > 0) {
            task->lossless = true;
            const double db = 20.0 * std::log10(*m_options.volumePercent() / 100.0);
            // A granule never passes 255.
            task->losslessSteps = std::min(GainStepsForDb(db), scan.stepsUp());
            // Whether the steps would clip is known only from the decoded peak.
            task->analysisKind = m_options.clipMode() == ClipMode::LetClip ? AnalysisKind::None
                                                                           : AnalysisKind::Peak;
        }
    }

    Task* raw = task.get();
    m_slotsInUse.insert(slot);
    m_tasks.push_back(std::move(task));
    if (raw->analysisKind != AnalysisKind::None)
        startAnalysis(*raw);
    else if (raw->lossless)
        boostLosslessly(*raw);
    else
        startEncode(*raw);
}

// A file that ends before any encoder starts for it.
void BatchRun::endRowEarly(int row, const QString& status) {
    m_rows.setStatus(row, status);
    ++m_rowsDone;
    emit rowFinished(row, false);
}

void BatchRun::startJob(Task& task, const EncoderRequest& request) {
    task.job = std::make_unique<EncoderJob>(request);
    EncoderJob* job = task.job.get();
    Task* raw = &task;
    const bool analysing = task.step == Task::Step::Analysing;
    const bool twoPasses = task.analysisKind != AnalysisKind::None;
    connect(job, &EncoderJob::durationKnown, this, [this, raw, analysing, twoPasses](int seconds) {
        if (analysing)
            raw->analysisSeconds = seconds;
        // One file, both passes on one bar.
        if (!m_wholeBatchBar && (analysing || !twoPasses))
            m_view.setMaximum(twoPasses ? 2 * seconds : seconds);
    });
    connect(job, &EncoderJob::progressed, this, [this, raw, analysing](int seconds) {
        if (m_wholeBatchBar)
            showProgress();
        else
            m_view.setPosition(analysing ? seconds : raw->analysisSeconds + seconds);
    });
    // Queued: the job is deleted here, which must not happen inside its signal.
    connect(job, &EncoderJob::finished, this, [this, raw] { onJobFinished(raw); },
            Qt::QueuedConnection);
    job->start();
}

void BatchRun::startAnalysis(Task& task) {
    task.step = Task::Step::Analysing;
    m_rows.setStatus(task.row, Text(Msg::sMex7));
    EncoderRequest request;
    request.program = GetEncoderPath();
    request.arguments = AnalysisArguments(m_options, task.inputPath);
    if (task.lossless && request.arguments.isEmpty()) // the peak, whatever the mode
        request.arguments = PeakAnalysisArguments(task.inputPath);
    request.workingFolder = GetEncoderFolder();
    request.logPath = task.logPath;
    request.quotedPaths = QStringList{task.inputPath};
    request.commandLine = QStringLiteral("ffmpeg ") + request.arguments.join(' ');
    startJob(task, request);
}

void BatchRun::afterAnalysis(Task& task) {
    const EncoderOutcome& outcome = task.job->outcome();
    task.analysisLog = outcome.log;
    task.analysis = ReadAnalysis(task.lossless ? AnalysisKind::Peak : task.analysisKind, outcome.log);
    if (task.lossless) {
        const int full = task.losslessSteps;
        if (task.analysis.peakDb) {
            // Steps that keep the decoded peak at or under -1 dBFS.
            const int safe =
                std::max(0, int(std::floor((-1.0 - *task.analysis.peakDb) / kMp3GainStepDb)));
            if (m_options.clipMode() == ClipMode::LowerBoost)
                task.losslessSteps = std::min(full, safe);
            else if (full > safe) // Limit the peaks: the limiter needs a re-encode
                task.lossless = false;
        }
    }
    task.job.reset();
    m_rows.setStatus(task.row, Text(Msg::sMex1));
    if (task.lossless)
        boostLosslessly(task);
    else
        startEncode(task);
}

void BatchRun::startEncode(Task& task) {
    task.step = Task::Step::Encoding;
    EncoderRequest request;
    request.program = GetEncoderPath();
    request.arguments =
        BuildEncoderArguments(m_options, task.inputPath, task.partialPath, task.analysis);
    request.workingFolder = GetEncoderFolder();
    request.logPath = task.logPath;
    request.quotedPaths = QStringList{task.inputPath, task.partialPath};
    request.commandLine =
        QStringLiteral("ffmpeg ") +
        BuildEncoderParams(m_options, task.inputPath, task.partialPath, task.analysis) +
        QStringLiteral("\nOutput: ") + task.outputPath;
    startJob(task, request);
}

// The MP3's frames get the gain: milliseconds, and nothing re-encoded. The
// copy goes through the same hidden name and rename as every output.
void BatchRun::boostLosslessly(Task& task) {
    QString why;
    const bool written = WriteGainedMp3(task.inputPath, task.partialPath, task.losslessSteps, &why);
    QString status;
    bool complete = false;
    if (written && ::rename(QFile::encodeName(task.partialPath).constData(),
                            QFile::encodeName(task.outputPath).constData()) == 0) {
        status = Text(Msg::sMex9).arg(DbText(task.losslessSteps * kMp3GainStepDb));
        complete = true;
    } else {
        status = Text(Msg::sError4);
    }
    const QString log = QStringLiteral("Lossless MP3 level change: %1 steps of 1.5 dB\n%2 -> %3\n%4")
                            .arg(task.losslessSteps)
                            .arg(task.inputPath, task.outputPath, why);
    // Finished from the event loop, as an encoder's end is.
    Task* raw = &task;
    QTimer::singleShot(0, this, [this, raw, status, complete, log] {
        raw->analysisLog += log;
        finishTask(raw, status, complete);
    });
}

void BatchRun::judge(Task& task) {
    const EncoderOutcome& outcome = task.job->outcome();

    QString status;
    bool complete = false;
    if (outcome.stopped || StopRequested || CloseRequested) {
        status = Text(Msg::sMex2);
    } else if (!outcome.started) {
        status = ErrorStatus(kCannotStartEncoder);
    } else if (!outcome.errorText.isEmpty()) {
        status = ErrorStatus(outcome.errorText);
    } else if (LoudnessNotMeasured(m_options, task.analysis)) {
        status = Text(Msg::sError4);
    } else if (!outcome.exitedNormally || outcome.exitCode != 0 ||
               outcome.log.contains(kOutputEmpty) || FileSize(task.partialPath) <= 0) {
        status = Text(Msg::sError4);
    } else if (::rename(QFile::encodeName(task.partialPath).constData(),
                        QFile::encodeName(task.outputPath).constData()) == 0) {
        complete = true;
        if (const std::optional<int> percent = AppliedBoostPercent(m_options, task.analysis))
            status = Text(Msg::sMex6).arg(*percent);
        else if (LeftAtItsLevel(m_options, task.analysis))
            status = Text(Msg::sMex8);
        else
            status = Text(Msg::sMex3);
    } else {
        status = Text(Msg::sError4);
    }
    QString log = task.analysisLog;
    try {
        log += QString::fromLocal8Bit(ReadFileBytes(task.logPath));
    } catch (const platform::Error&) {
        log += outcome.log;
    }
    task.analysisLog = log;
    finishTask(&task, status, complete);
}

// Writes the row's outcome and log, cleans up, and frees the file's place.
void BatchRun::finishTask(Task* task, const QString& status, bool complete) {
    if (!task->stagingPath.isEmpty() && !task->sourceIsStagingPath)
        ForceDeleteFile(task->stagingPath);
    if (!complete)
        ForceDeleteFile(task->partialPath);
    m_rows.setStatus(task->row, status);
    m_rows.setLog(task->row, task->analysisLog);
    emit rowFinished(task->row, complete);
    if (!m_wholeBatchBar)
        m_view.setPosition(0);

    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                                 [task](const auto& t) { return t.get() == task; });
    if (it == m_tasks.end())
        return;
    std::unique_ptr<Task> done = std::move(*it);
    m_tasks.erase(it);
    m_slotsInUse.erase(done->slot);
    ++m_rowsDone;
    done.reset();
    showProgress();
    startMoreFiles();
}

void BatchRun::onJobFinished(Task* task) {
    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                                 [task](const auto& t) { return t.get() == task; });
    if (it == m_tasks.end() || !task->job)
        return;
    try {
        const EncoderOutcome& outcome = task->job->outcome();
        // A failed or stopped analysis is the file's outcome; a good one
        // leads to the encode.
        const bool analysisWentWell = task->step == Task::Step::Analysing && outcome.started &&
                                      !outcome.stopped && outcome.errorText.isEmpty() &&
                                      !StopRequested && !CloseRequested;
        if (analysisWentWell)
            afterAnalysis(*task);
        else
            judge(*task);
    } catch (const std::exception& e) {
        finishTask(task, ErrorStatus(QString::fromUtf8(e.what())), false);
    }
}

void BatchRun::showProgress() {
    if (!m_wholeBatchBar)
        return;
    double done = m_rowsDone;
    for (const auto& task : m_tasks) {
        if (!task->job)
            continue;
        const double fraction = task->job->fraction();
        if (task->analysisKind == AnalysisKind::None)
            done += fraction;
        else // two passes, each half of the file's share
            done += (task->step == Task::Step::Analysing ? 0.0 : 0.5) + fraction / 2;
    }
    m_view.setPosition(int(done * kStepsPerFile));
}

// After the last file, however the run ended: the power-off request, then the
// sound; the buttons come back once the sound has ended.
void BatchRun::endRun() {
    if (m_ending || !m_running)
        return;
    m_ending = true;
    if (m_options.shutdownWhenDone())
        m_endActions.shutdown();
    const QString sound = GetAppFolder() + "sound/music-box-big-daddy.wav";
    const auto done = [this] {
        m_view.showRunState(RunState::Idle);
        m_running = false;
        m_ending = false;
        emit finished();
    };
    if (!m_options.playSoundWhenDone() || !Exists(sound)) {
        done();
        return;
    }
    QThread* player = QThread::create([this, sound] { m_endActions.playSound(sound); });
    connect(player, &QThread::finished, this, done);
    connect(player, &QThread::finished, player, &QObject::deleteLater);
    player->start();
}

QString BatchRun::outputNameFor(const QString& inputPath) const {
    return OutputName(m_options.nameTemplate(), FileNameWithoutExt(inputPath),
                      GetOutputExtension(m_options));
}

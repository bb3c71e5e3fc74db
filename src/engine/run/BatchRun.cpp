#include "BatchRun.h"
#include "engine/run/BatchRunTask.h"

#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/mp3/Mp3Gain.h"
#include "engine/outputs/OutputFiles.h"
#include "engine/outputs/OutputNames.h"
#include "engine/run/RunEnd.h"
#include "engine/outputs/WorkFolder.h"
#include "settings/Options.h"
#include "platform/Error.h"
#include "texts/Messages.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The bar's steps per file when it covers the whole batch.
constexpr int kStepsPerFile = 1000;

bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}

bool IsRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The lossless MP3 path applies when nothing but the level is to change:
// MP3 to MP3 at a percentage, no new bitrate or rate.
bool LosslessPathAsked(const Options& options) {
    const FormatItem* format = options.format();
    return options.losslessMp3Boost && options.volumePercent() && format &&
           QLatin1String(format->extension) == QLatin1String("mp3") && !options.bitrateKbps() &&
           !options.sampleRateHz();
}

} // namespace

BatchRun::BatchRun(FileRows& rows, RunView& view, RunEnd& runEnd, QObject* parent)
    : QObject(parent), m_rows(rows), m_view(view), m_runEnd(runEnd) {}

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

// Why Start must not begin, as the box's text; empty when it may.
QString BatchRun::refusal(const Options& options) const {
    if (m_rows.rowCount() == 0)
        return Text(Msg::NoFilesListed);
    const QString folder = options.outputFolder;
    // The encoder runs in its own folder: a relative folder would name
    // another place there than the one the user sees.
    if (!folder.isEmpty() && !QDir::isAbsolutePath(folder))
        return Text(Msg::OutputFolderNotAbsolute);
    // Without its trailing "/", a file standing there is seen as a file.
    const QFileInfo folderInfo(QDir::cleanPath(folder));
    if (!folderInfo.isDir() && !options.sameFolderAsSource) {
        // Something that is not a folder stands where the folder should be.
        if (folderInfo.exists() || folderInfo.isSymLink())
            return Text(Msg::OutputFolderUnwritable).arg(QDir::toNativeSeparators(folder));
        return Text(Msg::DestinationMissing);
    }
    if (!folderInfo.isDir())
        return Text(Msg::DestinationMissing);
    if (!IsUsableNameTemplate(options.nameTemplate))
        return Text(Msg::UnusableNameTemplate);
    if (WorkFolder().isEmpty())
        return Text(Msg::WorkFolderUnusable);
    // Checked by making a file there: neither the folder's mode bits (root
    // passes them) nor its owner say whether it is on a read-only mount.
    if (!options.sameFolderAsSource && FolderWriteError(folder) != 0)
        return Text(Msg::OutputFolderUnwritable).arg(QDir::toNativeSeparators(folder));
    return QString();
}

int BatchRun::filesAtOnce() const {
    return std::max(1, m_options.filesAtOnce());
}

void BatchRun::start(const Options& options) {
    // Start is enabled again while stopped files are still being ended; that
    // click must not begin a second run inside the first.
    if (m_running)
        return;
    const QString refused = refusal(options);
    if (!refused.isEmpty()) {
        m_view.showWarning(refused);
        return;
    }
    m_options = options;
    CleanUpAfterEndedPrograms();

    m_running = true;
    m_ending = false;
    m_view.showRunState(RunState::Running);
    StopRequested = false;
    CloseRequested = false;
    m_rowTotal = m_rows.rowCount();
    m_nextRow = 0;
    m_rowsDone = 0;
    m_outputs.start(m_rows);
    if (m_options.existingOutput() == ExistingOutput::Replace) {
        for (int row = 0; row < m_rowTotal; ++row) {
            const QString folder = WithDelimiter(
                m_options.sameFolderAsSource ? m_rows.folder(row) : m_options.outputFolder);
            m_outputs.noteBeforeRun(folder + outputNameFor(m_rows.caption(row)));
        }
    }
    m_wholeBatchBar = filesAtOnce() > 1;
    m_view.setPosition(0);
    m_view.setMaximum(m_wholeBatchBar ? m_rowTotal * kStepsPerFile : 0);
    startMoreFiles();
}

void BatchRun::stop() {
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

void BatchRun::startMoreFiles() {
    m_startingFiles = true;
    while (!StopRequested && !CloseRequested && m_nextRow < m_rowTotal &&
           m_nextRow < m_rows.rowCount() && int(m_tasks.size()) < filesAtOnce()) {
        const int row = m_nextRow++;
        try {
            startRow(row);
        } catch (const std::exception& e) {
            // A refused deletion or copy...: this file's failure, not the run's.
            endRowEarly(row, RowStatus::error(QString::fromUtf8(e.what())));
        }
        showProgress();
    }
    m_startingFiles = false;
    if (m_tasks.empty())
        endRun();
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
        endRowEarly(row, RowStatus::failed(RowStatus::Failure::FileNotFound));
        return;
    }
    // A pipe or a device would block the copy or the encoder for ever.
    if (!IsRegularFile(sourcePath)) {
        endRowEarly(row, RowStatus::failed(RowStatus::Failure::CannotConvert));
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
    const QString subfolder = m_options.sameFolderAsSource ? QString() : m_rows.outputSubfolder(row);
    const QString outputFolder =
        m_options.sameFolderAsSource ? folder : WithDelimiter(m_options.outputFolder) + subfolder;
    const bool stage = m_options.sameFolderAsSource ||
                       folder.compare(outputFolder, Qt::CaseInsensitive) == 0 ||
                       SameFile(folder, outputFolder);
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
                endRowEarly(row, RowStatus::failed(RowStatus::Failure::CannotCopyToTemp));
                return;
            }
        }
        inputPath = task->stagingPath;
    }
    if (!Exists(inputPath)) {
        endRowEarly(row, RowStatus::failed(RowStatus::Failure::FileNotFound));
        return;
    }

    m_rows.setStatus(row, RowStatus::converting());
    // Stop or close may have come with that very status.
    if (StopRequested || CloseRequested) {
        if (!task->stagingPath.isEmpty() && !task->sourceIsStagingPath)
            ForceDeleteFile(task->stagingPath);
        endRowEarly(row, RowStatus::stopped());
        return;
    }

    // A mirrored tree's folders are made as their first file needs them, and
    // only inside an output folder that is still there: one that vanished
    // fails its rows rather than being made again. A folder that cannot be
    // made fails that file's encoder, not the run.
    if (!subfolder.isEmpty() && QFileInfo(m_options.outputFolder).isDir())
        QDir(m_options.outputFolder).mkpath(subfolder);
    const OutputPlace place = m_outputs.claim(outputFolder + outputNameFor(inputPath), sourcePath,
                                              m_options.existingOutput());
    if (!place.skip) {
        // The encoder writes under a hidden name that is ours alone; only a
        // complete output takes the output's name.
        const PartialClaim partial = ClaimPartialOutput(place.path);
        task->partialPath = partial.path;
        if (!partial.ok()) {
            if (!task->stagingPath.isEmpty() && !task->sourceIsStagingPath)
                ForceDeleteFile(task->stagingPath);
            endRowEarly(row, IsFolderRefusal(partial.error)
                                 ? RowStatus::failed(RowStatus::Failure::CannotWriteOutputFolder)
                                 : RowStatus::error(QString::fromLocal8Bit(
                                       std::strerror(partial.error))));
            return;
        }
    } else {
        if (!task->stagingPath.isEmpty() && !task->sourceIsStagingPath)
            ForceDeleteFile(task->stagingPath);
        endRowEarly(row, RowStatus::skipped());
        return;
    }
    task->outputPath = place.path;
    task->replaces = place.replaces;
    task->logPath = LogFileNameFor(slot);
    task->inputPath = inputPath;

    task->analysisKind = AnalysisNeeded(m_options);
    if (LosslessPathAsked(m_options)) {
        QByteArray bytes = ReadFileBytes(inputPath);
        std::optional<Mp3GainMap> map = MapMp3Gains(bytes);
        if (map && map->scan.gainFields > 0) {
            task->lossless = true;
            const double db = 20.0 * std::log10(*m_options.volumePercent() / 100.0);
            // A granule never passes 255.
            task->losslessAskedSteps = GainStepsForDb(db);
            task->losslessSteps = std::min(task->losslessAskedSteps, map->scan.stepsUp());
            // Whether the steps would clip is known only from the decoded peak.
            task->analysisKind =
                m_options.clipMode() == ClipMode::LetClip ? AnalysisKind::None : AnalysisKind::Peak;
            if (task->analysisKind == AnalysisKind::None) {
                task->losslessBytes = std::move(bytes);
                task->losslessMap = std::move(map);
            }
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
void BatchRun::endRowEarly(int row, const RowStatus& status) {
    m_rows.setStatus(row, status);
    ++m_rowsDone;
    emit rowFinished(row, status.isCompleted());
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
        const bool wentWell = outcome.started && !outcome.stopped &&
                              outcome.errorText.isEmpty() && !StopRequested && !CloseRequested;
        if (task->step == Task::Step::Analysing && wentWell)
            afterAnalysis(*task);
        else if (task->step == Task::Step::Checking)
            afterCheck(*task);
        else
            judge(*task);
    } catch (const std::exception& e) {
        finishTask(task, RowStatus::error(QString::fromUtf8(e.what())));
    }
}

// How much of one file's work is done, 0..1: with two passes each is half.
// A probe reads the header only; the other first passes read the whole file.
static bool HasMeasuringPass(AnalysisKind kind) {
    return kind != AnalysisKind::None && kind != AnalysisKind::Probe;
}

// How far one file has come, 0..1: a measuring first pass and the encode
// share the file's part equally; a header probe takes no part of it, and the
// decode check comes after the encode is whole.
static double TaskFraction(double jobFraction, bool twoPasses, bool analysing, bool checking) {
    if (checking)
        return 1.0;
    if (!twoPasses)
        return analysing ? 0.0 : jobFraction;
    return (analysing ? 0.0 : 0.5) + jobFraction / 2;
}

void BatchRun::showProgress() {
    if (!m_wholeBatchBar)
        return;
    double done = m_rowsDone;
    for (const auto& task : m_tasks) {
        if (!task->job)
            continue;
        done += TaskFraction(task->job->fraction(), HasMeasuringPass(task->analysisKind),
                             task->step == Task::Step::Analysing,
                             task->step == Task::Step::Checking);
    }
    m_view.setPosition(int(done * kStepsPerFile));
}

void BatchRun::showRowProgress(const Task& task) {
    if (!task.job)
        return;
    const double fraction =
        TaskFraction(task.job->fraction(), HasMeasuringPass(task.analysisKind),
                     task.step == Task::Step::Analysing, task.step == Task::Step::Checking);
    m_rows.setProgress(task.row, std::clamp(int(fraction * 100), 0, 100));
}

// After the last file, however the run ended: the power-off request, then the
// sound; the buttons come back once the sound has ended.
void BatchRun::endRun() {
    if (m_ending || !m_running)
        return;
    m_ending = true;
    const QString sound = GetAppFolder() + "sound/music-box-big-daddy.wav";
    const bool playSound = m_options.playSoundWhenDone && Exists(sound);
    connect(
        &m_runEnd, &RunEnd::finished, this,
        [this] {
            m_view.showRunState(RunState::Idle);
            m_running = false;
            m_ending = false;
            emit finished();
        },
        Qt::SingleShotConnection);
    m_runEnd.begin(m_options.shutdownWhenDone, playSound ? sound : QString());
}

QString BatchRun::outputNameFor(const QString& inputPath) const {
    return OutputName(m_options.nameTemplate, FileNameWithoutExt(inputPath),
                      GetOutputExtension(m_options));
}

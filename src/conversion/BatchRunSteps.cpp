// The steps of one file in the run: the analysis pass, the encode or the
// lossless MP3 edit, and the judgement of what came out.

#include "conversion/BatchRun.h"
#include "conversion/BatchRunTask.h"

#include "conversion/EncoderCommand.h"
#include "conversion/EncoderPaths.h"
#include "conversion/Loudness.h"
#include "conversion/Mp3Gain.h"
#include "options/Options.h"
#include "platform/Error.h"
#include "util/FileOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

// The encoder's own words for a result that holds no audio at all.
const QString kOutputEmpty = QStringLiteral("Output file is empty, nothing was encoded");

} // namespace

// Runs one encoder pass for the task; startAnalysis and startEncode both end here. task.step must
// already be set, because the handlers capture the pass by value now, not when a signal arrives.
// They also hold the task's address, which stays put because m_tasks owns each task through a
// unique_ptr.
void BatchRun::startJob(Task& task, const EncoderRequest& request) {
    task.job = std::make_unique<EncoderJob>(request);
    EncoderJob* job = task.job.get();
    Task* raw = &task;
    const bool analysing = task.step == Task::Step::Analysing;
    const bool twoPasses = task.analysisKind != AnalysisKind::None;
    // With an analysis pass the bar is twice the file's length: for 200 seconds the maximum is
    // 400, the analysis moves it from 0 to 200, and the encode adds its own seconds to
    // analysisSeconds to go on from 200.
    connect(job, &EncoderJob::durationKnown, this, [this, raw, analysing, twoPasses](int seconds) {
        if (analysing)
            raw->analysisSeconds = seconds;
        // One file, both passes on one bar.
        if (!m_wholeBatchBar && (analysing || !twoPasses))
            m_view.setMaximum(twoPasses ? 2 * seconds : seconds);
    });
    connect(job, &EncoderJob::progressed, this, [this, raw, analysing](int seconds) {
        showRowProgress(*raw);
        if (m_wholeBatchBar)
            showProgress();
        else
            m_view.setPosition(analysing ? seconds : raw->analysisSeconds + seconds);
    });
    // Queued: the job is deleted here, which must not happen inside its signal.
    connect(
        job, &EncoderJob::finished, this, [this, raw] { onJobFinished(raw); },
        Qt::QueuedConnection);
    // Started only after the connections are made, so no signal of the job can be missed.
    job->start();
    showRowProgress(task);
}

void BatchRun::startAnalysis(Task& task) {
    task.step = Task::Step::Analysing;
    m_rows.setStatus(task.row, RowStatus::analysing());
    EncoderRequest request;
    request.program = GetEncoderPath();
    request.arguments = AnalysisArguments(m_options, task.inputPath);
    // AnalysisArguments gives an empty list when the options need no analysis, but afterAnalysis
    // still needs the peak to decide whether the lossless edit can be used.
    if (task.lossless && request.arguments.isEmpty()) // the peak, whatever the mode
        request.arguments = PeakAnalysisArguments(task.inputPath);
    request.workingFolder = GetEncoderFolder();
    request.logPath = task.logPath;
    request.quotedPaths = QStringList{task.inputPath};
    request.commandLine = QStringLiteral("ffmpeg ") + request.arguments.join(' ');
    startJob(task, request);
}

// Chooses the file's second step from what the first one measured: the lossless edit while
// task.lossless still holds, otherwise a full encode.
void BatchRun::afterAnalysis(Task& task) {
    const EncoderOutcome& outcome = task.job->outcome();
    task.analysisLog = outcome.log;
    task.analysis =
        ReadAnalysis(task.lossless ? AnalysisKind::Peak : task.analysisKind, outcome.log);
    if (task.lossless) {
        const int full = task.losslessSteps;
        // With steps of 1.5 dB and a peak of -6 dB, (-1 + 6) / 1.5 = 3.33 gives 3 steps. A wanted
        // boost of 4 steps then becomes 3 under LowerBoost, while any other mode gives up the
        // lossless way. A peak already above -1 dB gives 0, never a negative number, and a wanted
        // cut passes min() unchanged.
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
    // outcome refers into the job, so it must not be used after this; its log was copied above for
    // that reason.
    task.job.reset();
    m_rows.setStatus(task.row, RowStatus::converting());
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
    // The arguments name the hidden partial file, so the final path is added for whoever reads the
    // log.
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
    // The rename is tried only after a complete write. On either failure finishTask deletes the
    // partial file.
    const RowStatus status =
        written && ::rename(QFile::encodeName(task.partialPath).constData(),
                            QFile::encodeName(task.outputPath).constData()) == 0
            ? RowStatus::completedLossless(task.losslessSteps * kMp3GainStepDb)
            : RowStatus::failed(RowStatus::Failure::CannotConvert);
    // The paths are filled in by one arg() call with several values, so a "%3" inside a file name
    // is not taken for a placeholder.
    const QString log =
        QStringLiteral("Lossless MP3 level change: %1 steps of 1.5 dB\n%2 -> %3\n%4")
            .arg(task.losslessSteps)
            .arg(task.inputPath, task.outputPath, why);
    // Finished from the event loop, as an encoder's end is.
    Task* raw = &task;
    // finishTask destroys the task and starts further files, while afterAnalysis and its callers
    // may still be using it. Status and log are captured by copy because this function has
    // returned by then.
    QTimer::singleShot(0, this, [this, raw, status, log] {
        raw->analysisLog += log;
        finishTask(raw, status);
    });
}

// The first matching test decides, and the rename is the last of them, so an output gets its real
// name only when nothing else has ruled it out.
void BatchRun::judge(Task& task) {
    const EncoderOutcome& outcome = task.job->outcome();

    const RowStatus cannotConvert = RowStatus::failed(RowStatus::Failure::CannotConvert);
    RowStatus status;
    // Tested first because an encoder ended by a stop would otherwise be reported as a failure.
    if (outcome.stopped || StopRequested || CloseRequested) {
        status = RowStatus::stopped();
    } else if (!outcome.started) {
        status = RowStatus::failed(RowStatus::Failure::CannotStartEncoder);
    } else if (!outcome.errorText.isEmpty()) {
        status = RowStatus::error(outcome.errorText);
    } else if (LoudnessNotMeasured(m_options, task.analysis)) {
        status = cannotConvert;
    } else if (!outcome.exitedNormally || outcome.exitCode != 0 ||
               outcome.log.contains(kOutputEmpty) || FileSize(task.partialPath) <= 0) {
        status = cannotConvert;
    } else if (::rename(QFile::encodeName(task.partialPath).constData(),
                        QFile::encodeName(task.outputPath).constData()) == 0) {
        // A percentage exists only for LowerBoost with a known peak; a gain of 1.184 is shown as
        // 118.
        if (const std::optional<int> percent = AppliedBoostPercent(m_options, task.analysis))
            status = RowStatus::completedWithBoost(*percent);
        else if (LeftAtItsLevel(m_options, task.analysis))
            status = RowStatus::completedSilent();
        else
            status = RowStatus::completed();
    } else {
        status = cannotConvert;
    }
    QString log = task.analysisLog;
    try {
        // The log file holds the whole text of the pass; the job's own copy serves when it cannot
        // be read.
        log += QString::fromLocal8Bit(ReadFileBytes(task.logPath));
    } catch (const platform::Error&) {
        log += outcome.log;
    }
    task.analysisLog = log;
    finishTask(&task, status);
}

// Writes the row's outcome and log, cleans up, and frees the file's place.
void BatchRun::finishTask(Task* task, const RowStatus& status) {
    // The staging file is deleted only when it is not the user's source itself.
    if (!task->stagingPath.isEmpty() && !task->sourceIsStagingPath)
        ForceDeleteFile(task->stagingPath);
    if (!status.isCompleted())
        ForceDeleteFile(task->partialPath);
    m_rows.setProgress(task->row, -1);
    if (status.isCompleted() && !task->outputPath.isEmpty())
        m_lastOutputFolder = QFileInfo(task->outputPath).absolutePath();
    // Status and log are in the row before rowFinished is emitted, so a listener reads the final
    // state.
    m_rows.setStatus(task->row, status);
    m_rows.setLog(task->row, task->analysisLog);
    emit rowFinished(task->row, status.isCompleted());
    if (!m_wholeBatchBar)
        m_view.setPosition(0);

    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                                 [task](const auto& t) { return t.get() == task; });
    if (it == m_tasks.end())
        return;
    // Taken out of the list before the erase, so that the slot can still be read. From
    // done.reset() on, the task pointer is dead.
    std::unique_ptr<Task> done = std::move(*it);
    m_tasks.erase(it);
    m_slotsInUse.erase(done->slot);
    ++m_rowsDone;
    done.reset();
    showProgress();
    // Last, so that the freed slot and the new count are in place when the next file is chosen.
    startMoreFiles();
}

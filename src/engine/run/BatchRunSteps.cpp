// The steps of one file in the run: the analysis pass, the encode or the
// lossless MP3 edit, and the judgement of what came out.

#include "engine/run/BatchRun.h"
#include "engine/run/BatchRunTask.h"

#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/levels/Loudness.h"
#include "engine/mp3/Mp3Gain.h"
#include "engine/outputs/OutputFiles.h"
#include "settings/Options.h"
#include "platform/Error.h"
#include "platform/FileOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

// The encoder's own words for a result that holds no audio at all.
const QString kOutputEmpty = QStringLiteral("Output file is empty, nothing was encoded");

// A decode check may send a file back to the encoder this many times; the
// third result is kept whatever it holds.
constexpr int kMostReEncodes = 2;

// The largest decoded sample that is not full scale in a 16-bit decode:
// 32767.5 / 32768.
constexpr double kFullScaleDb = -0.00013;

// The true peak a loudness target promises after decoding.
constexpr double kPromisedTruePeakDb = -1.0;

// How close to its target a loudness result must land.
constexpr double kLoudnessToleranceLu = 0.5;

// The peak the lossless MP3 edit leaves at most, measured on the decode.
constexpr double kLosslessCeilingDb = -1.0;

// Less than this over the source's mean level is no boost a listener hears.
constexpr double kLeastAudibleBoostDb = 0.5;

// The mean level speaks for the whole file only where the material is dense:
// mastered music has its peaks 10 to 17 dB over its mean, speech 21 to 24
// (docs/limiter-ceilings.md). A quiet file with one loud click has its mean
// made by the click, which the limiter turns down while it raises the rest.
constexpr double kMostDenseCrestDb = 18.0;

QString Db(double value) {
    return QString::number(value, 'f', 2);
}

// One encoder pass over a file: our encoder, run in its folder, its output
// added to the file's log, the command line shown with the paths quoted.
EncoderRequest PassRequest(const QStringList& arguments, const QString& logPath,
                           const QStringList& paths) {
    EncoderRequest request;
    request.program = GetEncoderPath();
    request.arguments = arguments;
    request.workingFolder = GetEncoderFolder();
    request.logPath = logPath;
    request.quotedPaths = paths;
    request.commandLine = QStringLiteral("ffmpeg ") + arguments.join(' ');
    return request;
}

} // namespace

void BatchRun::startJob(Task& task, const EncoderRequest& request) {
    task.job = std::make_unique<EncoderJob>(request);
    EncoderJob* job = task.job.get();
    Task* raw = &task;
    const bool analysing = task.step == Task::Step::Analysing;
    const bool checking = task.step == Task::Step::Checking;
    // A probe reads the header only: it gets no share of the bar.
    const bool twoPasses =
        task.analysisKind != AnalysisKind::None && task.analysisKind != AnalysisKind::Probe;
    connect(job, &EncoderJob::durationKnown, this, [this, raw, analysing, twoPasses,
                                                    checking](int seconds) {
        if (checking)
            return;
        if (analysing && twoPasses)
            raw->analysisSeconds = seconds;
        // One file, both passes on one bar; a probe has no share of it.
        if (!m_wholeBatchBar && analysing == twoPasses)
            m_view.setMaximum(twoPasses ? 2 * seconds : seconds);
    });
    connect(job, &EncoderJob::progressed, this,
            [this, raw, analysing, twoPasses, checking](int seconds) {
        showRowProgress(*raw);
        if (checking)
            return;
        if (m_wholeBatchBar)
            showProgress();
        else if (!analysing || twoPasses)
            m_view.setPosition(analysing ? seconds : raw->analysisSeconds + seconds);
    });
    // Queued: the job is deleted here, which must not happen inside its signal.
    connect(
        job, &EncoderJob::finished, this, [this, raw] { onJobFinished(raw); },
        Qt::QueuedConnection);
    job->start();
    showRowProgress(task);
}

void BatchRun::startAnalysis(Task& task) {
    task.step = Task::Step::Analysing;
    // A header probe takes a moment: the row keeps saying "Converting...".
    if (task.analysisKind != AnalysisKind::Probe)
        m_rows.setStatus(task.row, RowStatus::analysing());
    // The lossless edit needs the decoded peak, whatever the mode.
    EncoderRequest request = PassRequest(task.lossless
                                             ? QuickPeakArguments(task.inputPath)
                                             : AnalysisArguments(m_options, task.inputPath),
                                         task.logPath, {task.inputPath});
    if (!task.lossless) {
        request.collectLoudnessBlocks = task.analysisKind == AnalysisKind::Loudness;
        request.metering = AnalysisMetering(task.analysisKind);
    }
    startJob(task, request);
}

void BatchRun::afterAnalysis(Task& task) {
    const EncoderOutcome& outcome = task.job->outcome();
    task.analysisLog = outcome.log;
    const AnalysisKind kind = task.lossless ? AnalysisKind::Probe : task.analysisKind;
    task.analysis = ReadAnalysis(kind, outcome.log, outcome.levels, outcome.loudnessBlocks);
    // The meter's findings are in no log: the row's details say them.
    if (kind == AnalysisKind::Peak && task.analysis.peakDb)
        task.analysisLog += QStringLiteral("\nPeak: %1 dBFS\n").arg(Db(*task.analysis.peakDb));
    if (kind == AnalysisKind::Loudness && task.analysis.truePeakDb)
        task.analysisLog +=
            QStringLiteral("\nTrue peak: %1 dBTP\n").arg(Db(*task.analysis.truePeakDb));
    if (task.lossless)
        task.analysis.peakDb = ParseQuickPeakDb(outcome.log);
    // The box was ticked so that the MP3 is not re-encoded: whatever the clip
    // handling, it is not. "Limit" and "Lower" take the most whole steps that
    // keep the decoded peak at or under -1 dBFS.
    if (task.lossless && task.analysis.peakDb) {
        const int safe = std::max(
            0, int(std::floor((kLosslessCeilingDb - *task.analysis.peakDb) / kMp3GainStepDb)));
        task.losslessSteps = std::min(task.losslessSteps, safe);
    }
    task.job.reset();
    if (!task.lossless && NeedsTooMuchGain(m_options, task.analysis)) {
        task.analysisLog += QStringLiteral("\nNot converted: the loudness target is more than "
                                           "%1 dB above the file's %2 LUFS\n")
                                .arg(kMostLoudnessGainDb)
                                .arg(Db(*task.analysis.loudnessLufs));
        finishTask(&task, RowStatus::failed(RowStatus::Failure::NeedsTooMuchGain));
        return;
    }
    // Said once per file: after a probe the row says so already.
    if (m_rows.status(task.row) != RowStatus::converting())
        m_rows.setStatus(task.row, RowStatus::converting());
    if (task.lossless)
        boostLosslessly(task);
    else
        startEncode(task);
}

void BatchRun::startEncode(Task& task) {
    task.step = Task::Step::Encoding;
    EncoderRequest request = PassRequest(
        BuildEncoderArguments(m_options, task.inputPath, task.partialPath, task.analysis),
        task.logPath, {task.inputPath, task.partialPath});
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
    const bool written =
        task.losslessMap ? WriteGainedMp3(task.losslessBytes, *task.losslessMap, task.inputPath,
                                          task.partialPath, task.losslessSteps, &why)
                         : WriteGainedMp3(task.inputPath, task.partialPath, task.losslessSteps, &why);
    task.losslessBytes = QByteArray();
    task.losslessMap.reset();
    RowStatus status = RowStatus::failed(RowStatus::Failure::CannotConvert);
    if (written) {
        const std::optional<RowStatus> refused = placeOutput(task);
        status = refused ? *refused : completedStatus(task);
    }
    const QString log =
        QStringLiteral("Lossless MP3 level change: %1 of %2 steps of 1.5 dB\n%3 -> %4\n%5")
            .arg(task.losslessSteps)
            .arg(task.losslessAskedSteps)
            .arg(task.inputPath, task.outputPath, why);
    // Finished from the event loop, as an encoder's end is.
    Task* raw = &task;
    QTimer::singleShot(0, this, [this, raw, status, log] {
        raw->analysisLog += log;
        finishTask(raw, status);
    });
}

void BatchRun::judge(Task& task) {
    const EncoderOutcome outcome = task.job->outcome();
    if (task.step == Task::Step::Encoding && outcome.started && !outcome.stopped &&
        !StopRequested && !CloseRequested && outcome.errorText.isEmpty() &&
        outcome.exitedNormally && outcome.exitCode == 0 && !outcome.log.contains(kOutputEmpty) &&
        FileSize(task.partialPath) > 0 && needsDecodeCheck(task)) {
        task.encodeOutcome = outcome;
        startCheck(task);
        return;
    }
    judgeEncode(task, outcome);
}

// Lossy outputs whose level was raised towards full scale are decoded once:
// the encoder's own overshoot is chaotic, and only the decode tells whether a
// sample reached full scale. Loudness targets are checked in every format.
bool BatchRun::needsDecodeCheck(const Task& task) const {
    if (m_options.loudnessTargetLufs())
        return PlanLoudnessStep(m_options, task.analysis).verdict == LoudnessVerdict::Normalize;
    const FormatItem* format = m_options.format();
    const std::optional<int> percent = m_options.volumePercent();
    if (!format || IsLosslessFormat(*format) || !percent || *percent <= 100)
        return false;
    if (m_options.clipMode() == ClipMode::LetClip)
        return false;
    if (const std::optional<int> applied = AppliedBoostPercent(m_options, task.analysis))
        return *applied > 100;
    return true;
}

void BatchRun::startCheck(Task& task) {
    // The encode's log joins the row's before the check's replaces it.
    try {
        task.analysisLog += QString::fromLocal8Bit(ReadFileBytes(task.logPath));
    } catch (const platform::Error&) {
        task.analysisLog += task.encodeOutcome.log;
    }
    task.job.reset();
    task.step = Task::Step::Checking;
    const CheckKind kind =
        m_options.loudnessTargetLufs() ? CheckKind::Loudness : CheckKind::SamplePeak;
    EncoderRequest request =
        PassRequest(DecodeCheckArguments(task.partialPath, kind), task.logPath, {task.partialPath});
    request.metering = kind == CheckKind::Loudness ? Metering::TruePeak : Metering::SamplePeak;
    startJob(task, request);
}

void BatchRun::afterCheck(Task& task) {
    const EncoderOutcome check = task.job->outcome();
    task.analysisLog += check.log;
    if (check.stopped || StopRequested || CloseRequested) {
        task.job.reset();
        finishTask(&task, RowStatus::stopped());
        return;
    }
    // The meter's levels: a boost's check judges the sample peak and the mean
    // level, a loudness target's the true peak (and ebur128's loudness). A
    // decode that gave no audio, or silence, leaves them unknown.
    const bool boostCheck = !m_options.loudnessTargetLufs();
    const auto level = [&check](double LevelReading::*which) {
        const double value = check.levels ? (*check.levels).*which : NAN;
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    std::optional<double> peak;
    std::optional<double> outputLevel;
    std::optional<double> truePeak;
    if (boostCheck) {
        peak = level(&LevelReading::samplePeakDb);
        outputLevel = level(&LevelReading::meanLevelDb);
    } else {
        truePeak = level(&LevelReading::truePeakDb);
    }
    const std::optional<double> lufs = ParseIntegratedLoudness(check.log);
    FileAnalysis next = task.analysis;
    QStringList why;
    if (peak && *peak >= kFullScaleDb) {
        // Lower by the overshoot past full scale and half a dB more.
        next.ceilingShiftDb -= std::max(0.0, *peak) + 0.5;
        why << QStringLiteral("decoded peak %1 dBFS reaches full scale").arg(Db(*peak));
    }
    if (const std::optional<int> target = m_options.loudnessTargetLufs()) {
        const LoudnessStep step = PlanLoudnessStep(m_options, task.analysis);
        if (truePeak && *truePeak > kPromisedTruePeakDb && why.isEmpty()) {
            next.ceilingShiftDb -= *truePeak - kPromisedTruePeakDb + 0.5;
            why << QStringLiteral("decoded true peak %1 dBTP").arg(Db(*truePeak));
        }
        if (lufs && std::abs(*lufs - *target) > kLoudnessToleranceLu) {
            // A limited file's gain comes from the prediction: what it missed
            // by moves the prediction's aim. Any other's is the plain gain.
            if (step.limited && !task.analysis.loudnessBlocks.empty())
                next.predictionOffsetLu += *lufs - *target;
            else
                next.gainCorrectionDb += *target - *lufs;
            why << QStringLiteral("decoded loudness %1 LUFS, target %2").arg(Db(*lufs)).arg(*target);
        }
    }
    task.job.reset();
    if (!why.isEmpty() && task.reEncodes < kMostReEncodes) {
        ++task.reEncodes;
        task.analysis = next;
        task.analysisLog += QStringLiteral("\nDecode check: %1; encoding again (%2 of at most %3)"
                                           " with the limiter at %4 dBFS\n")
                                .arg(why.join(QStringLiteral(", ")))
                                .arg(task.reEncodes)
                                .arg(kMostReEncodes)
                                .arg(Db(m_options.loudnessTargetLufs()
                                            ? PlanLoudnessStep(m_options, next).ceilingDb
                                            : EffectiveCeilingDb(m_options, next)));
        ForceDeleteFile(task.partialPath);
        startEncode(task);
        return;
    }
    task.analysisLog += why.isEmpty()
                            ? (peak ? QStringLiteral("\nDecode check: peak %1 dBFS, kept\n")
                                          .arg(Db(*peak))
                                    : QStringLiteral("\nDecode check: %1 LUFS, true peak %2 "
                                                     "dBTP, kept\n")
                                          .arg(lufs ? Db(*lufs) : QStringLiteral("?"),
                                               truePeak ? Db(*truePeak) : QStringLiteral("?")))
                            : QStringLiteral("\nDecode check: %1; kept after %2 re-encodes\n")
                                  .arg(why.join(QStringLiteral(", ")))
                                  .arg(task.reEncodes);
    const std::optional<double> sourceLevel = ParseMeanLevelDb(task.encodeOutcome.log);
    if (sourceLevel && outputLevel) {
        task.levelChangeDb = *outputLevel - *sourceLevel;
        if (const std::optional<double> sourcePeak = ParseMaxLevelDb(task.encodeOutcome.log))
            task.sourceCrestDb = *sourcePeak - *sourceLevel;
        task.analysisLog +=
            QStringLiteral("Level: %1 dB against the source\n").arg(Db(*task.levelChangeDb));
    }
    // The log file now holds the check: the row's log is complete already.
    EncoderOutcome outcome = task.encodeOutcome;
    judgeEncode(task, outcome);
}

RowStatus BatchRun::completedStatus(const Task& task) const {
    if (task.lossless) {
        const double applied = task.losslessSteps * kMp3GainStepDb;
        const double asked = task.losslessAskedSteps * kMp3GainStepDb;
        if (task.losslessSteps <= 0 && task.losslessAskedSteps > 0)
            return RowStatus::completedAlreadyLoudest();
        if (task.losslessSteps < task.losslessAskedSteps)
            return RowStatus::completedLosslessPart(applied, asked);
        return RowStatus::completedLossless(applied);
    }
    if (m_options.loudnessTargetLufs()) {
        const LoudnessStep step = PlanLoudnessStep(m_options, task.analysis);
        if (step.verdict == LoudnessVerdict::Normalize)
            return RowStatus::completedToLoudness(step.gainDb, int(step.targetLufs));
        if (LeftAtItsLevel(m_options, task.analysis))
            return RowStatus::completedSilent();
        return RowStatus::completed();
    }
    if (const std::optional<int> percent = AppliedBoostPercent(m_options, task.analysis)) {
        if (*percent <= 100 && *m_options.volumePercent() > 100)
            return RowStatus::completedAlreadyLoudest();
        return RowStatus::completedWithBoost(*percent);
    }
    // A master already at full scale, limited for a lossy format's ceiling,
    // comes out hardly louder or even quieter: the row must not read as if
    // the boost were in the file.
    if (task.levelChangeDb && *task.levelChangeDb < kLeastAudibleBoostDb &&
        task.sourceCrestDb && *task.sourceCrestDb <= kMostDenseCrestDb &&
        m_options.volumePercent().value_or(100) > 100)
        return RowStatus::completedAlreadyLoudest();
    return RowStatus::completed();
}

void BatchRun::judgeEncode(Task& task, const EncoderOutcome& outcome) {
    const bool checked = task.step == Task::Step::Checking;
    const RowStatus cannotConvert = RowStatus::failed(RowStatus::Failure::CannotConvert);
    RowStatus status;
    if (outcome.stopped || StopRequested || CloseRequested) {
        status = RowStatus::stopped();
    } else if (!outcome.started) {
        status = RowStatus::failed(RowStatus::Failure::CannotStartEncoder);
    } else if (!outcome.errorText.isEmpty()) {
        status = RowStatus::error(outcome.errorText);
    } else if (NeedsTooMuchGain(m_options, task.analysis)) {
        status = RowStatus::failed(RowStatus::Failure::NeedsTooMuchGain);
    } else if (LoudnessNotMeasured(m_options, task.analysis)) {
        status = cannotConvert;
    } else if (!outcome.exitedNormally || outcome.exitCode != 0 ||
               outcome.log.contains(kOutputEmpty) || FileSize(task.partialPath) <= 0) {
        status = cannotConvert;
    } else if (const std::optional<RowStatus> refused = placeOutput(task)) {
        status = *refused;
    } else {
        status = completedStatus(task);
    }
    QString log = task.analysisLog;
    if (!checked) {
        try {
            log += QString::fromLocal8Bit(ReadFileBytes(task.logPath));
        } catch (const platform::Error&) {
            log += outcome.log;
        }
    }
    const std::optional<int> kbps = EffectiveBitrateKbps(m_options, task.analysis);
    if (kbps && status.isCompleted())
        log += QStringLiteral("\nBitrate: %1 kbit/s%2\n")
                   .arg(*kbps)
                   .arg(m_options.bitrateKbps()
                            ? (*kbps != *m_options.bitrateKbps()
                                   ? QStringLiteral(" (the chosen %1 kbit/s is refused by the "
                                                    "encoder for this source)")
                                         .arg(*m_options.bitrateKbps())
                                   : QString())
                            : QStringLiteral(" (following the source)"));
    task.analysisLog = log;
    task.job.reset();
    finishTask(&task, status);
}

std::optional<RowStatus> BatchRun::placeOutput(Task& task) {
    const QString wanted = task.outputPath;
    const QString source = task.sourcePath;
    const PlacedOutput placed = PlaceOutput(task.partialPath, wanted, task.replaces, [&] {
        return m_outputs.claimNextFree(wanted, source);
    });
    if (!placed.ok()) {
        if (IsFolderRefusal(placed.error))
            return RowStatus::failed(RowStatus::Failure::CannotWriteOutputFolder);
        return RowStatus::failed(RowStatus::Failure::CannotConvert);
    }
    task.outputPath = placed.path;
    m_rows.setOutputPath(task.row, placed.path);
    return std::nullopt;
}

// Writes the row's outcome and log, cleans up, and frees the file's place.
void BatchRun::finishTask(Task* task, const RowStatus& status) {
    if (!task->stagingPath.isEmpty() && !task->sourceIsStagingPath)
        ForceDeleteFile(task->stagingPath);
    if (!status.isCompleted())
        ForceDeleteFile(task->partialPath);
    m_rows.setProgress(task->row, -1);
    if (status.isCompleted() && !task->outputPath.isEmpty())
        m_lastOutputFolder = QFileInfo(task->outputPath).absolutePath();
    m_rows.setStatus(task->row, status);
    m_rows.setLog(task->row, task->analysisLog);
    emit rowFinished(task->row, status.isCompleted());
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

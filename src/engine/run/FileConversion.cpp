// One file's setup, its encoder's plumbing and progress, and its end: the
// final status and the placing of its output. The passes themselves are in
// FileConversionPasses.cpp.

#include "engine/run/FileConversion.h"

#include "engine/run/BatchRun.h"
#include "engine/run/CheckedLength.h"
#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/outputs/OutputNames.h"
#include "engine/outputs/OutputPlaces.h"
#include "engine/outputs/WorkFolder.h"
#include "engine/tags/LoudnessTags.h"
#include "platform/Error.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

// The encoder's own words for a result that holds no audio at all.
const QString kOutputEmpty = QStringLiteral("Output file is empty, nothing was encoded");

// Less than this over the source's mean level is no boost a listener hears.
constexpr double kLeastAudibleBoostDb = 0.5;

// A loudness row names its target only when the output landed this close.
constexpr double kTargetClaimToleranceLu = 0.5;

// The mean level speaks for the whole file only where the material is dense:
// mastered music has its peaks 10 to 17 dB over its mean, speech 21 to 24
// (docs/limiter-ceilings.md). A quiet file with one loud click has its mean
// made by the click, which the limiter turns down while it raises the rest.
constexpr double kMostDenseCrestDb = 18.0;

bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}

bool IsRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}


// A measuring first pass takes half of the file's bar; a header probe reads
// the header only and takes none of it.
bool HasMeasuringPass(AnalysisKind kind) {
    return kind != AnalysisKind::None && kind != AnalysisKind::Probe;
}

// How far one file has come, 0..1: a measuring first pass and the encode
// share the file's part equally; a header probe takes no part of it, and the
// decode check comes after the encode is whole.
double FileFraction(double jobFraction, bool twoPasses, bool analysing, bool checking) {
    if (checking)
        return 1.0;
    if (!twoPasses)
        return analysing ? 0.0 : jobFraction;
    return (analysing ? 0.0 : 0.5) + jobFraction / 2;
}

} // namespace

bool LosslessPathAsked(const Options& options) {
    const FormatItem* format = options.format();
    // Evening the voices changes the samples themselves: the frames' gain
    // field cannot do it, so such a file is encoded.
    return options.losslessMp3Boost && !options.evenVoices && options.volumePercent() && format &&
           QLatin1String(format->extension) == QLatin1String("mp3") && !options.bitrateKbps() &&
           !options.sampleRateHz();
}

QString OutputNameFor(const Options& options, const QString& inputPath) {
    return OutputName(options.nameTemplate, FileNameWithoutExt(inputPath),
                      OutputExtensionFor(options, inputPath));
}

FileConversion::FileConversion(const Run& run, int row, int slot, QObject* parent)
    : QObject(parent), m_run(run), m_row(row), m_slot(slot) {}

FileConversion::~FileConversion() {
    // The job ends its encoder as it goes; what it wrote is not kept.
    if (m_job)
        disconnect(m_job.get(), nullptr, this, nullptr);
    m_job.reset();
    ForceDeleteFile(m_partialPath);
    deleteStagingCopy();
}

void FileConversion::deleteStagingCopy() {
    if (!m_stagingPath.isEmpty() && !m_sourceIsStagingPath)
        ForceDeleteFile(m_stagingPath);
}

std::optional<RowStatus> FileConversion::prepare() {
    const Options& options = m_run.options;
    FileRows& rows = m_run.rows;
    const QString folder = rows.folder(m_row);
    const QString fileName = rows.caption(m_row);
    m_sourcePath = folder + fileName;
    if (!Exists(m_sourcePath))
        return RowStatus::failed(RowStatus::Failure::FileNotFound);
    // A pipe or a device would block the copy or the encoder for ever.
    if (!IsRegularFile(m_sourcePath))
        return RowStatus::failed(RowStatus::Failure::CannotConvert);
    // Nothing is measured for tags that have nowhere to go.
    if (options.tagsOnly() && !HoldsLoudnessTags(m_sourcePath))
        return RowStatus::failed(RowStatus::Failure::NoLoudnessTagPlace);

    // The source is read from a private copy when the output goes into its
    // own folder. A source that already lies in the private folder is its
    // own copy and is never deleted here.
    const QString subfolder = options.sameFolderAsSource ? QString() : rows.outputSubfolder(m_row);
    const QString outputFolder =
        options.sameFolderAsSource ? folder : WithDelimiter(options.outputFolder) + subfolder;
    const bool stage = options.sameFolderAsSource ||
                       folder.compare(outputFolder, Qt::CaseInsensitive) == 0 ||
                       SameFile(folder, outputFolder);
    QString inputPath = m_sourcePath;
    if (stage) {
        const QString stagingFolder = WorkFolder() + QStringLiteral("copy%1/").arg(m_slot + 1);
        QDir().mkpath(stagingFolder);
        m_stagingPath = stagingFolder + fileName;
        m_sourceIsStagingPath = SameFile(m_sourcePath, m_stagingPath);
        if (!m_sourceIsStagingPath) {
            // An older copy that cannot be removed must never be converted
            // in this file's place.
            if (!ForceDeleteFile(m_stagingPath) || !QFile::copy(m_sourcePath, m_stagingPath) ||
                !Exists(m_stagingPath)) {
                ForceDeleteFile(m_stagingPath);
                m_stagingPath.clear();
                return RowStatus::failed(RowStatus::Failure::CannotCopyToTemp);
            }
        }
        inputPath = m_stagingPath;
    }
    if (!Exists(inputPath))
        return RowStatus::failed(RowStatus::Failure::FileNotFound);

    rows.setStatus(m_row, RowStatus::converting());
    // Stop or close may have come with that very status.
    if (stopAsked()) {
        deleteStagingCopy();
        m_stagingPath.clear();
        return RowStatus::stopped();
    }

    // A mirrored tree's folders are made as their first file needs them, and
    // only inside an output folder that is still there: one that vanished
    // fails its rows rather than being made again. A folder that cannot be
    // made fails that file's encoder, not the run.
    if (!subfolder.isEmpty() && QFileInfo(options.outputFolder).isDir())
        QDir(options.outputFolder).mkpath(subfolder);
    const OutputPlace place = m_run.outputs.claim(outputFolder + OutputNameFor(options, inputPath),
                                                  m_sourcePath, options.existingOutput());
    if (place.skip) {
        deleteStagingCopy();
        m_stagingPath.clear();
        return RowStatus::skipped();
    }
    // The encoder writes under a hidden name that is ours alone; only a
    // complete output takes the output's name.
    const PartialClaim partial = ClaimPartialOutput(place.path, m_sourcePath);
    if (!partial.ok()) {
        deleteStagingCopy();
        m_stagingPath.clear();
        return IsFolderRefusal(partial.error)
                   ? RowStatus::failed(RowStatus::Failure::CannotWriteOutputFolder)
                   : RowStatus::error(QString::fromLocal8Bit(std::strerror(partial.error)));
    }
    m_partialPath = partial.path;
    m_outputPath = place.path;
    m_replaces = place.replaces;
    m_logPath = LogFileNameFor(m_slot);
    m_inputPath = inputPath;

    m_analysisKind = AnalysisNeeded(options);
    if (options.undoLosslessMp3)
        return prepareLosslessUndo();
    if (LosslessPathAsked(options)) {
        QByteArray bytes = ReadFileBytes(inputPath);
        std::optional<Mp3GainMap> map = MapMp3Gains(bytes);
        if (map && map->scan.gainFields > 0) {
            m_lossless = true;
            const double db = 20.0 * std::log10(*options.volumePercent() / 100.0);
            // A granule never passes 255.
            m_losslessAskedSteps = GainStepsForDb(db);
            m_losslessSteps = std::min(m_losslessAskedSteps, map->scan.stepsUp());
            // An album's tracks take the steps its loudest track can take.
            if (const std::optional<AlbumLevel> album = albumLevel(); album && album->losslessSteps)
                m_losslessSteps = std::min(m_losslessSteps, *album->losslessSteps);
            // Whether the steps would clip is known only from the decoded peak.
            m_analysisKind =
                options.clipMode() == ClipMode::LetClip ? AnalysisKind::None : AnalysisKind::Peak;
            if (m_analysisKind == AnalysisKind::None) {
                m_losslessBytes = std::move(bytes);
                m_losslessMap = std::move(map);
            }
        }
    }
    return std::nullopt;
}

void FileConversion::begin() {
    if (takeMeasurement()) {
        if (m_run.options.tagsOnly()) {
            writeTagsOnly();
            return;
        }
        if (!planLevels())
            return;
        if (m_run.rows.status(m_row) != RowStatus::converting())
            m_run.rows.setStatus(m_row, RowStatus::converting());
        startEncode();
    } else if (m_analysisKind != AnalysisKind::None) {
        startAnalysis();
    } else if (m_lossless) {
        boostLosslessly();
    } else {
        m_plan.emplace(m_run.options, std::move(m_analysis), albumLevel());
        startEncode();
    }
}

void FileConversion::stop() {
    if (m_job)
        m_job->stop();
}

bool FileConversion::twoPasses() const {
    // Tags only measures and copies: its measuring pass is its only one.
    return HasMeasuringPass(m_analysisKind) && !m_run.options.tagsOnly();
}

double FileConversion::fraction() const {
    if (!m_job)
        return 0.0;
    if (m_run.options.tagsOnly())
        return m_job->fraction();
    return FileFraction(m_job->fraction(), twoPasses(), m_step == Step::Analysing,
                        m_step == Step::Checking);
}

void FileConversion::showRowProgress() {
    if (!m_job)
        return;
    m_run.rows.setProgress(m_row, std::clamp(int(fraction() * 100), 0, 100));
}

void FileConversion::startJob(const EncoderRequest& request) {
    m_job = std::make_unique<EncoderJob>(request);
    EncoderJob* job = m_job.get();
    const bool analysing = m_step == Step::Analysing;
    const bool checking = m_step == Step::Checking;
    // A probe reads the header only: it gets no share of the bar. Tags
    // only's measuring pass has the whole bar.
    const bool twoPasses = this->twoPasses();
    const bool wholeBar = analysing && m_run.options.tagsOnly();
    connect(job, &EncoderJob::durationKnown, this,
            [this, analysing, twoPasses, wholeBar, checking](int seconds) {
                if (checking)
                    return;
                if (analysing && twoPasses)
                    m_analysisSeconds = seconds;
                // One file, both passes on one bar; a probe has no share of it.
                if (analysing == twoPasses || wholeBar)
                    emit barRangeKnown(twoPasses ? 2 * seconds : seconds);
            });
    connect(job, &EncoderJob::progressed, this,
            [this, analysing, twoPasses, wholeBar, checking](int seconds) {
                showRowProgress();
                if (checking)
                    return;
                emit progressed();
                if (!analysing || twoPasses || wholeBar)
                    emit barMoved(analysing ? seconds : m_analysisSeconds + seconds);
            });
    // Queued: the job is deleted here, which must not happen inside its signal.
    connect(job, &EncoderJob::finished, this, &FileConversion::onJobFinished, Qt::QueuedConnection);
    job->start();
    showRowProgress();
}

void FileConversion::onJobFinished() {
    if (!m_job || m_finished)
        return;
    try {
        const EncoderOutcome& outcome = m_job->outcome();
        // A failed or stopped analysis is the file's outcome; a good one
        // leads to the encode.
        const bool wentWell =
            outcome.started && !outcome.stopped && outcome.errorText.isEmpty() && !stopAsked();
        if (m_step == Step::Analysing && wentWell)
            afterAnalysis();
        else if (m_step == Step::Checking)
            afterCheck();
        else
            afterEncode();
    } catch (const std::exception& e) {
        finish(RowStatus::error(QString::fromUtf8(e.what())));
    }
}

RowStatus FileConversion::finalStatus(const EncoderOutcome& outcome) {
    const RowStatus cannotConvert = RowStatus::failed(RowStatus::Failure::CannotConvert);
    // A failed first pass ends the file before its plan is made; the plan's
    // questions below are not reached then.
    const bool hasTarget = m_plan && m_plan->targetLufs();
    const LoudnessVerdict verdict = m_plan ? m_plan->verdict() : LoudnessVerdict::NotMeasured;
    if (outcome.stopped || stopAsked())
        return RowStatus::stopped();
    if (!outcome.started)
        return RowStatus::failed(RowStatus::Failure::CannotStartEncoder);
    if (!outcome.errorText.isEmpty())
        return RowStatus::error(outcome.errorText);
    if (hasTarget && verdict == LoudnessVerdict::TooQuiet)
        return RowStatus::failed(RowStatus::Failure::NeedsTooMuchGain);
    if (hasTarget && verdict == LoudnessVerdict::NotMeasured)
        return cannotConvert;
    if (!outcome.exitedNormally || outcome.exitCode != 0 || outcome.log.contains(kOutputEmpty) ||
        FileSize(m_partialPath) <= 0)
        return cannotConvert;
    // A cut-off or undecodable output is never placed: the source stays as it is.
    if (m_outputLength) {
        if (const std::optional<RowStatus> refused = RefusalForOutputLength(*m_outputLength))
            return *refused;
    }
    if (const std::optional<RowStatus> refused = placeOutput())
        return *refused;
    return completedStatus();
}

RowStatus FileConversion::completedStatus() const {
    if (m_undoingLossless)
        return RowStatus::completedLosslessUndone();
    const bool album = albumLevel().has_value();
    if (m_lossless) {
        const double applied = m_losslessSteps * kMp3GainStepDb;
        const double asked = m_losslessAskedSteps * kMp3GainStepDb;
        if (m_losslessSteps <= 0 && m_losslessAskedSteps > 0)
            return RowStatus::completedAlreadyLoudest();
        if (album)
            return RowStatus::completedLossless(applied).inAlbum();
        if (m_losslessSteps < m_losslessAskedSteps)
            return RowStatus::completedLosslessPart(applied, asked);
        return RowStatus::completedLossless(applied);
    }
    const LevelPlan& plan = *m_plan;
    if (const std::optional<int> target = plan.targetLufs()) {
        if (plan.verdict() == LoudnessVerdict::Normalize) {
            // The row says what the decoded output measured, not the gain
            // the encoder was given: a limiter, a lossy encoder and the
            // voice leveller all change it.
            const std::optional<double> source = plan.measurement().loudnessLufs;
            const bool voices = plan.evensVoices();
            if (!m_checkedLufs || !source) {
                // A plain gain moves the loudness by exactly the gain the
                // encoder is given (loudness is linear in it), less the
                // encoder's own loss the gain made up for.
                const double gain = plan.plainGain() ? plan.plainGainHeardDb() : plan.gainDb();
                return voices ? RowStatus::completedVoicesToLoudness(gain, *target)
                              : RowStatus::completedToLoudness(gain, *target);
            }
            const double change = *m_checkedLufs - *source;
            // A track of an album is not meant to land on the target: the
            // album is, and it moved as this track did.
            if (const std::optional<AlbumLevel>& album = plan.album(); album && album->loudnessLufs) {
                const double reached = *album->loudnessLufs + change;
                if (std::abs(reached - *target) > kTargetClaimToleranceLu)
                    return RowStatus::completedMissedTarget(change, reached, *target).inAlbum();
                return RowStatus::completedToLoudness(change, *target).inAlbum();
            }
            if (std::abs(*m_checkedLufs - *target) > kTargetClaimToleranceLu)
                return RowStatus::completedMissedTarget(change, *m_checkedLufs, *target);
            return voices ? RowStatus::completedVoicesToLoudness(change, *target)
                          : RowStatus::completedToLoudness(change, *target);
        }
        if (plan.verdict() == LoudnessVerdict::LeaveAsIs)
            return RowStatus::completedSilent();
        return RowStatus::completed();
    }
    if (plan.evensVoices())
        return RowStatus::completedVoicesEvened();
    const int chosen = plan.chosenPercent().value_or(100);
    if (const std::optional<int> percent = plan.appliedBoostPercent()) {
        if (*percent <= 100 && chosen > 100)
            return RowStatus::completedAlreadyLoudest();
        if (album && m_levelChangeDb)
            return RowStatus::completedRaised(*m_levelChangeDb).inAlbum();
        // Unchecked, the gain given is the change (less the encoder's known loss).
        if (album && plan.plainGain())
            return RowStatus::completedRaised(plan.plainGainHeardDb()).inAlbum();
        return album ? RowStatus::completedWithBoost(*percent).inAlbum()
                     : RowStatus::completedWithBoost(*percent);
    }
    // An album held at its level by its loudest track: as loud as it can be.
    if (album && !plan.peaksOnly() && plan.factor() <= 1.0 && chosen > 100)
        return RowStatus::completedAlreadyLoudest();
    if (plan.peaksOnly()) {
        if (m_levelChangeDb)
            return RowStatus::completedPeaksLowered(*m_levelChangeDb);
        return chosen > 100 ? RowStatus::completedAlreadyLoudest() : RowStatus::completed();
    }
    // A plain gain, unchecked: the encoder got the source times the factor,
    // whose mean level is the source's moved by exactly that factor, and
    // gave it back less its own known loss (docs/encoder-overshoot.md
    // compares such rows with the decoded outputs).
    if (plan.plainGain() && chosen > 100)
        return album ? RowStatus::completedRaised(plan.plainGainHeardDb()).inAlbum()
                     : RowStatus::completedRaised(plan.plainGainHeardDb());
    // A limited boost says what the decode measured. A master already at
    // full scale, limited for a lossy format's ceiling, comes out hardly
    // louder or even quieter: its row says that only its peaks came down.
    if (m_levelChangeDb && chosen > 100) {
        if (*m_levelChangeDb < kLeastAudibleBoostDb && m_sourceCrestDb &&
            *m_sourceCrestDb <= kMostDenseCrestDb)
            return RowStatus::completedPeaksLowered(*m_levelChangeDb);
        return album ? RowStatus::completedRaised(*m_levelChangeDb).inAlbum()
                     : RowStatus::completedRaised(*m_levelChangeDb);
    }

    return RowStatus::completed();
}

void FileConversion::judge(const EncoderOutcome& outcome) {
    const bool checked = m_step == Step::Checking;
    const RowStatus status = finalStatus(outcome);
    QString log = m_log;
    if (!checked) {
        try {
            log += QString::fromLocal8Bit(ReadFileBytes(m_logPath));
        } catch (const platform::Error&) {
            log += outcome.log;
        }
    }
    const std::optional<int> kbps = m_plan ? m_plan->bitrateKbps() : std::nullopt;
    const std::optional<int> chosenKbps = m_run.options.bitrateKbps();
    if (kbps && status.isCompleted())
        log +=
            QStringLiteral("\nBitrate: %1 kbit/s%2\n")
                .arg(*kbps)
                .arg(chosenKbps ? (*kbps != *chosenKbps
                                       ? QStringLiteral(" (the chosen %1 kbit/s is refused by the "
                                                        "encoder for this source)")
                                             .arg(*chosenKbps)
                                       : QString())
                                : QStringLiteral(" (following the source)"));
    m_log = log;
    m_job.reset();
    finish(status);
}

std::optional<RowStatus> FileConversion::placeOutput() {
    if (const std::optional<RowStatus> refused = settleLoudnessTags())
        return refused;
    const QString wanted = m_outputPath;
    const QString source = m_sourcePath;
    OutputPlaces& outputs = m_run.outputs;
    const PlacedOutput placed = PlaceOutput(m_partialPath, wanted, m_replaces,
                                            [&] { return outputs.claimNextFree(wanted, source); });
    if (!placed.ok()) {
        if (IsFolderRefusal(placed.error))
            return RowStatus::failed(RowStatus::Failure::CannotWriteOutputFolder);
        return RowStatus::failed(RowStatus::Failure::CannotConvert);
    }
    m_outputPath = placed.path;
    m_run.rows.setOutputPath(m_row, placed.path);
    return std::nullopt;
}

// Writes the row's outcome and log and cleans up; the run hears of it last.
void FileConversion::finish(const RowStatus& status) {
    if (m_finished)
        return;
    m_finished = true;
    deleteStagingCopy();
    if (!status.isCompleted())
        ForceDeleteFile(m_partialPath);
    // Nothing is left to delete: the names may be claimed anew at once.
    m_stagingPath.clear();
    m_partialPath.clear();
    m_run.rows.setProgress(m_row, -1);
    m_run.rows.setStatus(m_row, status);
    m_run.rows.setLog(m_row, m_log);
    if (status.isCompleted() && !m_outputTrace.empty())
        m_run.rows.setOutputTrace(m_row, m_outputTrace);
    emit finished(status);
}

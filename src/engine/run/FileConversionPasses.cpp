// The passes of one file: the analysis, the encode or the lossless MP3
// edit, and the decode check that may send the file back to the encoder.

#include "engine/run/FileConversion.h"

#include "engine/run/BatchRun.h"
#include "engine/run/AlbumMeasuring.h"
#include "engine/run/CheckedLength.h"
#include "engine/analysis/SourceMeasurement.h"
#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/levels/Loudness.h"
#include "platform/Error.h"
#include "platform/FileOperations.h"

#include <QTimer>

#include <cmath>

namespace {

// The encoder's own words for a result that holds no audio at all.
const QString kOutputEmpty = QStringLiteral("Output file is empty, nothing was encoded");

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

// For the row's log: what the decode check found of the output's length.
QString OutputLengthWords(OutputLength length) {
    switch (length) {
    case OutputLength::Whole:
        break;
    case OutputLength::Undecodable:
        return QStringLiteral("undecodable or empty");
    case OutputLength::Shorter:
        return QStringLiteral("shorter than its source");
    case OutputLength::Longer:
        return QStringLiteral("longer than its source");
    }
    return QStringLiteral("whole");
}

} // namespace

void FileConversion::startAnalysis() {
    m_step = Step::Analysing;
    // A header probe takes a moment: the row keeps saying "Converting...".
    if (m_analysisKind != AnalysisKind::Probe)
        m_run.rows.setStatus(m_row, RowStatus::analysing());
    // The lossless edit needs the decoded peak, whatever the mode.
    EncoderRequest request = PassRequest(m_lossless ? QuickPeakArguments(m_inputPath)
                                                    : AnalysisArguments(m_run.options, m_inputPath),
                                         m_logPath, {m_inputPath});
    if (!m_lossless)
        request.metering = AnalysisMetering(m_analysisKind);
    startJob(request);
}

void FileConversion::afterAnalysis() {
    const EncoderOutcome& outcome = m_job->outcome();
    m_log = outcome.log;
    m_analysisLog = outcome.log;
    // A metered pass decoded the whole source: its length is exact.
    m_sourceDecode = outcome.levels;
    const AnalysisKind kind = m_lossless ? AnalysisKind::Probe : m_analysisKind;
    m_analysis = ReadAnalysis(kind, outcome.log, outcome.levels);
    // The meter's findings are in no log: the row's details say them.
    if (kind == AnalysisKind::Peak && m_analysis.peakDb)
        m_log += QStringLiteral("\nPeak: %1 dBFS\n").arg(Db(*m_analysis.peakDb));
    if (kind == AnalysisKind::Loudness && m_analysis.truePeakDb && !m_run.options.tagsOnly())
        m_log += QStringLiteral("\nTrue peak: %1 dBTP\n").arg(Db(*m_analysis.truePeakDb));
    if (m_run.options.tagsOnly()) {
        m_job.reset();
        writeTagsOnly();
        return;
    }
    if (m_lossless) {
        // The box was ticked so that the MP3 is not re-encoded: whatever the
        // clip handling, it is not. "Limit" and "Lower" take the most whole
        // steps that keep the decoded peak at or under -1 dBFS.
        if (const std::optional<double> peak = ParseQuickPeakDb(outcome.log))
            m_losslessSteps = LosslessStepsUnderCeiling(m_losslessSteps, *peak);
        m_job.reset();
    } else {
        m_job.reset();
        if (!planLevels())
            return;
    }
    // Said once per file: after a probe the row says so already.
    if (m_run.rows.status(m_row) != RowStatus::converting())
        m_run.rows.setStatus(m_row, RowStatus::converting());
    if (m_lossless)
        boostLosslessly();
    else
        startEncode();
}

bool FileConversion::planLevels() {
    m_plan.emplace(m_run.options, std::move(m_analysis), albumLevel());
    if (m_plan->targetLufs() && m_plan->verdict() == LoudnessVerdict::TooQuiet) {
        m_log += QStringLiteral("\nNot converted: the loudness target is more than "
                                "%1 dB above the file's %2 LUFS\n")
                     .arg(kMostLoudnessGainDb)
                     .arg(Db(*m_plan->measurement().loudnessLufs));
        finish(RowStatus::failed(RowStatus::Failure::NeedsTooMuchGain));
        return false;
    }
    if (m_plan->plainGain())
        m_log += QStringLiteral("\nA plain gain of %1 dB: the true peak after it, %2 dBTP, leaves "
                                "room for the format's overshoot; no limiter, no decode check\n")
                     .arg(Db(m_plan->gainGivenDb()),
                          Db(*m_plan->measurement().truePeakDb + m_plan->gainGivenDb()));
    if (m_plan->volume() == LevelPlan::Volume::ToLoudness && m_plan->limited() &&
        !m_plan->measurement().loudnessBlocks.empty())
        m_log += QStringLiteral("\nLimiter: %1 dB off the hardest-hit 400 ms block (predicted)%2\n")
                     .arg(Db(m_plan->mostLimitingDb()),
                          m_plan->limitingCapped()
                              ? QStringLiteral("; the gain is held back there, more would "
                                               "squeeze the file")
                              : QString());
    return true;
}

std::optional<AlbumLevel> FileConversion::albumLevel() const {
    return m_run.albums ? m_run.albums->levelOf(m_row) : std::nullopt;
}

bool FileConversion::takeMeasurement() {
    if (m_lossless || m_run.options.evenVoices || m_analysisKind == AnalysisKind::None)
        return false;
    const std::optional<SourceMeasurement> measured =
        m_run.albums ? m_run.albums->measurement(m_row) : m_run.rows.measurement(m_row);
    if (!measured || StampOf(m_sourcePath) != measured->stamp)
        return false;
    // An album's track takes everything measured: which of its peaks pass
    // the ceiling matters even where a file of its own would not ask.
    m_analysis = m_run.albums ? AlbumTrackOf(*measured) : AnalysisFor(m_analysisKind, *measured);
    // The whole file was decoded then: its length is exact.
    m_sourceDecode = DecodedLengthOf(*measured);
    m_log += QStringLiteral("Measured when listed: %1 LUFS, true peak %2 dBTP, peak %3 dBFS\n")
                 .arg(measured->analysis.loudnessLufs ? Db(*measured->analysis.loudnessLufs)
                                                      : QStringLiteral("-inf"),
                      measured->analysis.truePeakDb ? Db(*measured->analysis.truePeakDb)
                                                    : QStringLiteral("-inf"),
                      Db(measured->samplePeakDb));
    // No pass runs: the file's bar is its encode's alone.
    m_analysisKind = AnalysisKind::None;
    return true;
}

void FileConversion::startEncode() {
    m_step = Step::Encoding;
    const Options& options = m_run.options;
    EncoderRequest request =
        PassRequest(BuildEncoderArguments(options, m_inputPath, m_partialPath, *m_plan), m_logPath,
                    {m_inputPath, m_partialPath});
    request.commandLine = QStringLiteral("ffmpeg ") +
                          BuildEncoderParams(options, m_inputPath, m_partialPath, *m_plan) +
                          QStringLiteral("\nOutput: ") + m_outputPath;
    startJob(request);
}

// The MP3's frames get the gain: milliseconds, and nothing re-encoded. The
// copy goes through the same hidden name and rename as every output.
void FileConversion::boostLosslessly() {
    QString why;
    const bool written = m_losslessMap
                             ? WriteGainedMp3(m_losslessBytes, *m_losslessMap, m_inputPath,
                                              m_partialPath, m_losslessSteps, &why)
                             : WriteGainedMp3(m_inputPath, m_partialPath, m_losslessSteps, &why);
    m_losslessBytes = QByteArray();
    m_losslessMap.reset();
    RowStatus status = RowStatus::failed(RowStatus::Failure::CannotConvert);
    if (written) {
        const std::optional<RowStatus> refused = placeOutput();
        status = refused ? *refused : completedStatus();
    }
    const QString log =
        QStringLiteral("Lossless MP3 level change: %1 of %2 steps of 1.5 dB\n%3 -> %4\n%5")
            .arg(m_losslessSteps)
            .arg(m_losslessAskedSteps)
            .arg(m_inputPath, m_outputPath, why);
    // Finished from the event loop, as an encoder's end is.
    QTimer::singleShot(0, this, [this, status, log] {
        m_log += log;
        finish(status);
    });
}

// A good encode whose plan asks for it is decoded and checked; any other
// pass's end is the file's outcome.
void FileConversion::afterEncode() {
    const EncoderOutcome outcome = m_job->outcome();
    if (m_step == Step::Encoding && outcome.started && !outcome.stopped && !stopAsked() &&
        outcome.errorText.isEmpty() && outcome.exitedNormally && outcome.exitCode == 0 &&
        !outcome.log.contains(kOutputEmpty) && FileSize(m_partialPath) > 0 &&
        m_plan->decodeCheck()) {
        m_encodeOutcome = outcome;
        startCheck();
        return;
    }
    judge(outcome);
}

void FileConversion::startCheck() {
    // The encode's log joins the row's before the check's replaces it.
    try {
        m_log += QString::fromLocal8Bit(ReadFileBytes(m_logPath));
    } catch (const platform::Error&) {
        m_log += m_encodeOutcome.log;
    }
    m_job.reset();
    m_step = Step::Checking;
    const CheckKind kind = m_plan->checkKind();
    EncoderRequest request =
        PassRequest(DecodeCheckArguments(m_partialPath, kind), m_logPath, {m_partialPath});
    // Every check reads the true peak: a lossy output's peaks between samples
    // reach a player's resampler even when no sample reaches full scale, and
    // the loudness, as the analysis did: a target's check judges it, and the
    // file's details draw it.
    request.metering = Metering::Loudness;
    startJob(request);
}

void FileConversion::afterCheck() {
    const EncoderOutcome check = m_job->outcome();
    m_log += check.log;
    if (check.stopped || stopAsked()) {
        m_job.reset();
        finish(RowStatus::stopped());
        return;
    }
    // Whether the output holds its whole source is judged from this decode,
    // which the level needs anyway. Files without a check are not decoded
    // for it: that would slow every plain conversion. Without an analysis
    // pass the encode's log states the source's header.
    const std::optional<SourceLength> sourceSeconds = SourceSeconds(
        m_sourceDecode, m_analysisKind != AnalysisKind::None ? m_analysisLog : m_encodeOutcome.log);
    m_outputLength =
        JudgeCheckedOutput(GetOutputExtension(m_run.options), sourceSeconds, check);
    if (*m_outputLength != OutputLength::Whole) {
        // No re-encode: the disk that cut it off would cut the next one too.
        m_log += QStringLiteral("\nDecode check: the output is %1\n")
                     .arg(OutputLengthWords(*m_outputLength));
        m_job.reset();
        judge(m_encodeOutcome);
        return;
    }
    // The meter's levels: a boost's check judges the sample peak and the mean
    // level, a loudness target's the true peak and the loudness. A
    // decode that gave no audio, or silence, leaves them unknown.
    const auto level = [&check](double LevelReading::*which) {
        const double value = check.levels ? (*check.levels).*which : NAN;
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    CheckReading decoded;
    std::optional<double> outputLevel;
    if (m_plan->checkKind() == CheckKind::SamplePeak) {
        decoded.samplePeakDb = level(&LevelReading::samplePeakDb);
        outputLevel = level(&LevelReading::meanLevelDb);
    }
    decoded.truePeakDb = level(&LevelReading::truePeakDb);
    if (check.levels)
        decoded.loudnessLufs = HeardLoudness(*check.levels);
    // The source's mean level was read on the way through this encode.
    const std::optional<double> sourceLevel = ParseMeanLevelDb(m_encodeOutcome.log);
    if (sourceLevel && outputLevel)
        decoded.levelChangeDb = *outputLevel - *sourceLevel;
    const std::optional<double>& peak = decoded.samplePeakDb;
    const std::optional<double>& truePeak = decoded.truePeakDb;
    const std::optional<double>& lufs = decoded.loudnessLufs;
    const CheckFinding finding = m_plan->judgeCheck(decoded);
    const QString why = finding.why.join(QStringLiteral(", "));
    m_job.reset();
    // Keeping the level is a plan of its own, with its own re-encodes.
    const bool keepsLevelNow = finding.next.keepLevel && !m_plan->correction().keepLevel;
    if (!finding.why.isEmpty() && (keepsLevelNow || m_reEncodes < LevelPlan::kMostReEncodes)) {
        m_reEncodes = keepsLevelNow ? 0 : m_reEncodes + 1;
        m_plan->correct(finding.next);
        m_log += keepsLevelNow
                     ? QStringLiteral("\nDecode check: %1; encoding again at gain %2 with the "
                                      "limiter at %3 dBFS on the peaks only\n")
                           .arg(why, FormatFactor(m_plan->factor()), Db(m_plan->ceilingDb()))
                     : QStringLiteral("\nDecode check: %1; encoding again (%2 of at most %3)"
                                      " with the limiter at %4 dBFS\n")
                           .arg(why)
                           .arg(m_reEncodes)
                           .arg(LevelPlan::kMostReEncodes)
                           .arg(Db(m_plan->ceilingDb()));
        ForceDeleteFile(m_partialPath);
        startEncode();
        return;
    }
    m_checkedLufs = lufs;
    if (check.levels && check.levels->loudness)
        m_outputTrace = ShortTermPerSecond(check.levels->loudness->momentaryLufs);
    m_log += finding.why.isEmpty()
                 ? (peak ? QStringLiteral("\nDecode check: peak %1 dBFS, true peak %2 dBTP, kept\n")
                               .arg(Db(*peak), truePeak ? Db(*truePeak) : QStringLiteral("?"))
                         : QStringLiteral("\nDecode check: %1 LUFS, true peak %2 dBTP, kept\n")
                               .arg(lufs ? Db(*lufs) : QStringLiteral("?"),
                                    truePeak ? Db(*truePeak) : QStringLiteral("?")))
                 : QStringLiteral("\nDecode check: %1; kept after %2 re-encodes\n")
                       .arg(why)
                       .arg(m_reEncodes);
    if (decoded.levelChangeDb) {
        m_levelChangeDb = decoded.levelChangeDb;
        if (const std::optional<double> sourcePeak = ParseMaxLevelDb(m_encodeOutcome.log))
            m_sourceCrestDb = *sourcePeak - *sourceLevel;
        m_log += QStringLiteral("Level: %1 dB against the source\n").arg(Db(*m_levelChangeDb));
    }
    // The log file now holds the check: the row's log is complete already.
    judge(m_encodeOutcome);
}

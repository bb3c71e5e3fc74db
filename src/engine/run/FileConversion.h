#pragma once

// One listed file's trip through a run, from its row to its output: the
// private copy of the source, the claim on the output's name, the analysis
// pass, the encode (or the lossless MP3 edit), the decode check and its
// re-encodes, and the output's placing under its name. It owns its passes,
// its encoder, its level plan and its progress, and decides its row's final
// status in one place (finalStatus). The run (BatchRun) only queues files
// and hears when each is done.

#include "engine/ffmpeg/EncoderJob.h"
#include "engine/levels/FileAnalysis.h"
#include "engine/levels/LevelPlan.h"
#include "engine/mp3/Mp3Gain.h"
#include "engine/outputs/OutputFiles.h"
#include "engine/outputs/OutputLength.h"
#include "engine/run/RowStatus.h"
#include "settings/Options.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AlbumMeasuring;
class FileRows;
class OutputPlaces;

// The lossless MP3 path applies when nothing but the level is to change:
// MP3 to MP3 at a percentage, no new bitrate or rate.
bool LosslessPathAsked(const Options& options);

// The output's file name for a source, as the options name it.
QString OutputNameFor(const Options& options, const QString& inputPath);

class FileConversion : public QObject {
    Q_OBJECT
public:
    // What the file reads of its run: the run's options, its rows, the
    // output names claimed so far, and whether Stop or the window's close
    // was asked for (read as each step ends).
    struct Run {
        const Options& options;
        FileRows& rows;
        OutputPlaces& outputs;
        std::function<bool()> stopAsked;
        // Album mode: the albums' levels and their files' measurements.
        const AlbumMeasuring* albums = nullptr;
    };

    // `slot`: which of the files at once this is; it names its private copy's
    // folder and its log.
    FileConversion(const Run& run, int row, int slot, QObject* parent = nullptr);
    // A conversion that never finished ends its encoder and leaves nothing
    // of what it wrote.
    ~FileConversion() override;

    // Checks the source, makes its private copy when one is needed and
    // claims the output's name. The status the row ended with when that
    // failed or the output is skipped; nothing when begin() may follow.
    std::optional<RowStatus> prepare();
    // The first pass (or the lossless edit); finished() follows in any case.
    void begin();
    // Stop or close: the encoder at work ends, and the file ends "Stopped".
    void stop();

    int row() const { return m_row; }
    int slot() const { return m_slot; }
    // Where the output went (the path claimed, or the next free name).
    const QString& outputPath() const { return m_outputPath; }
    // How much of this file's work is done, 0..1; 0 while no encoder runs.
    double fraction() const;

signals:
    // For a bar showing this file alone, in seconds of the encoder's time:
    // the bar's length once known, and its position.
    void barRangeKnown(int maximum);
    void barMoved(int position);
    // fraction() moved.
    void progressed();
    // The row has its final status and log.
    void finished(const RowStatus& status);

private:
    enum class Step { Analysing, Encoding, Checking };

    bool stopAsked() const { return m_run.stopAsked(); }
    // A measuring first pass before an encode: each has half of the file's bar.
    bool twoPasses() const;
    void deleteStagingCopy();
    void startJob(const EncoderRequest& request);
    void onJobFinished();
    void showRowProgress();
    // A measurement made when the file was listed, taken in place of the
    // first pass while the file is unchanged; false when there is none.
    bool takeMeasurement();
    // The row's album's level in album mode; nothing otherwise.
    std::optional<AlbumLevel> albumLevel() const;
    void startAnalysis();
    void afterAnalysis();
    // The level plan from the analysis; false when that ended the file.
    bool planLevels();
    void startEncode();
    void boostLosslessly();
    void afterEncode();
    void startCheck();
    void afterCheck();
    // The row's outcome from the last pass: the one place a final status is
    // decided (with completedStatus for the kinds of completion).
    RowStatus finalStatus(const EncoderOutcome& outcome);
    RowStatus completedStatus() const;
    void judge(const EncoderOutcome& outcome);
    // Gives the complete partial its name; the row's status when that fails.
    std::optional<RowStatus> placeOutput();
    // Whether the output's level differs from its source's, and the
    // loudness values in its tags made true for it (FileConversionTags.cpp).
    bool levelChanged() const;
    std::optional<RowStatus> settleLoudnessTags();
    // The steps that take back the source's recorded lossless change; the
    // row's status when it records none that can be.
    std::optional<RowStatus> prepareLosslessUndo();
    // Tags only, once the analysis measured the source: the source's bytes
    // copied to the partial, its loudness written into the copy's tags, and
    // the copy placed (FileConversionTags.cpp).
    void writeTagsOnly();
    void finish(const RowStatus& status);

    Run m_run;
    const int m_row;
    const int m_slot;
    Step m_step = Step::Encoding;
    QString m_sourcePath;
    QString m_inputPath;
    QString m_stagingPath; // empty when the source is read in place
    bool m_sourceIsStagingPath = false;
    QString m_outputPath; // as claimed at the start; placing may number it
    // The file at m_outputPath the user chose to replace, as it was at the start.
    std::optional<EntryIdentity> m_replaces;
    QString m_partialPath; // ours once set: claimed, so ours to delete
    QString m_logPath;
    AnalysisKind m_analysisKind = AnalysisKind::None; // the first pass's; None when none runs
    FileAnalysis m_analysis;         // until the plan takes it
    std::optional<LevelPlan> m_plan; // made once the file's level is known
    QString m_log;                   // the row's log as it grows
    bool m_lossless = false;         // the MP3's own frames get the gain
    int m_losslessSteps = 0;
    int m_losslessAskedSteps = 0; // what the chosen boost comes to, before any cap
    bool m_undoingLossless = false; // the steps take back an earlier lossless change
    // The source as read for the scan, with its map, when the edit follows at
    // once (no peak pass): the file is read and its frames are found once.
    // After a peak pass the file is read again rather than held meanwhile.
    QByteArray m_losslessBytes;
    std::optional<Mp3GainMap> m_losslessMap;
    int m_reEncodes = 0;
    // The decoded output's mean level against the source's, when both were read.
    std::optional<double> m_levelChangeDb;
    std::optional<double> m_sourceCrestDb; // the source's peak over its mean level
    // The kept output's integrated loudness, read by a loudness target's check.
    std::optional<double> m_checkedLufs;
    // The kept output's short-term loudness once a second, from the check.
    std::vector<float> m_outputTrace;
    EncoderOutcome m_encodeOutcome;        // the last encode's, judged after its check
    // The analysis pass's meter when it decoded the source, and its log: the
    // source's length for the check's judgement of the output's.
    std::optional<LevelReading> m_sourceDecode;
    QString m_analysisLog;
    // The check's judgement of the output's length; nothing without a check.
    std::optional<OutputLength> m_outputLength;
    int m_analysisSeconds = 0;             // the first pass's share of the bar
    std::unique_ptr<EncoderJob> m_job;
    bool m_finished = false;
};

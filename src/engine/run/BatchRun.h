#pragma once

// The conversion run behind the Start and Stop buttons: the queue of the
// listed files in list order, several at once when the options allow. Each
// file goes its own way as a FileConversion, which writes its row; the run
// starts them, stops them, keeps the progress bar and ends the run. The run
// lives in the event loop: Start starts the first files and returns, and
// each file's end starts the next. It reaches the window only through the
// narrow interfaces below, so a test or another front end can drive it.

#include "engine/analysis/SourceMeasurement.h"
#include "engine/ffmpeg/EncoderJob.h"
#include "engine/outputs/OutputPlaces.h"
#include "engine/run/RowStatus.h"
#include "settings/Options.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <vector>

class AlbumMeasuring;
class FileConversion;
class RunEnd;

// The rows of the file list, as a run reads and writes them.
class FileRows {
public:
    virtual ~FileRows() = default;
    virtual int rowCount() const = 0;
    virtual QString caption(int row) const = 0; // file name
    virtual QString folder(int row) const = 0;  // ends with "/"
    // A row keeps its status as a value; its text is made when shown.
    virtual RowStatus status(int row) const = 0;
    virtual void setStatus(int row, const RowStatus& status) = 0;
    // The encoder's log for the row's last conversion, the command line at
    // its top, kept for the session so the user can read why a file failed.
    virtual void setLog(int row, const QString& log) {
        Q_UNUSED(row);
        Q_UNUSED(log);
    }
    // Where a completed row's output was written: the path asked for, or the
    // next numbered name when another file took that path meanwhile; told
    // before the row's end is announced, so a front end can say which source
    // became which file.
    virtual void setOutputPath(int row, const QString& path) {
        Q_UNUSED(row);
        Q_UNUSED(path);
    }
    // A folder under the output folder for this row's output (relative,
    // ending with "/"), so that a front end can mirror a folder tree; empty
    // for the output folder itself. Not used for outputs beside their source.
    virtual QString outputSubfolder(int row) const {
        Q_UNUSED(row);
        return QString();
    }
    // How far the row's file has come, 0..100 of the encoder's time over the
    // file's passes, while it is analysed or converted; -1 when nothing runs.
    virtual void setProgress(int row, int percent) {
        Q_UNUSED(row);
        Q_UNUSED(percent);
    }
    // A completed row's output as its decode check heard it: the short-term
    // loudness once a second (ShortTermPerSecond), for a picture of its levels.
    virtual void setOutputTrace(int row, const std::vector<float>& shortTermLufs) {
        Q_UNUSED(row);
        Q_UNUSED(shortTermLufs);
    }
    // What was measured of the row's file when it was listed, if anything:
    // a file unchanged since needs no first pass of its own.
    virtual std::optional<SourceMeasurement> measurement(int row) const {
        Q_UNUSED(row);
        return std::nullopt;
    }
    // Which album the row's file belongs to in album mode: rows with the same
    // key share one gain. The files of one folder, unless a front end knows
    // better (the batch mode: the files of one PATH).
    virtual QString albumKey(int row) const { return folder(row); }
};

enum class RunState {
    Idle,     // after a run: Start, Add, Remove, Clear enabled; Stop disabled
    Running,  // Stop enabled; Start, Add, Remove, Clear disabled
    Stopping, // Stop pressed: Start and Add enabled again; Stop disabled
};

// What a run shows: the progress bar, the buttons, the refusal boxes.
class RunView : public ProgressView {
public:
    virtual void showRunState(RunState state) = 0;
    virtual void showWarning(const QString& text) = 0;
};

class BatchRun : public QObject {
    Q_OBJECT
public:
    BatchRun(FileRows& rows, RunView& view, RunEnd& runEnd,
             QObject* parent = nullptr);
    ~BatchRun() override;

    // Start: the refusals, then the first files; returns at once. The run
    // keeps a copy of `options` and reads nothing else until it ends, so a
    // change made meanwhile applies to the next run.
    void start(const Options& options);
    // Stop: every running file ends "Stopped"; rows not started keep their status.
    void stop();
    // The options of the run going on, or of the last one.
    const Options& options() const { return m_options; }
    // The main window's close: as Stop, then the end-of-run actions; finished() follows.
    void close();

    bool isRunning() const { return m_running; }
    // The folder of the last output written, in this run or an earlier one;
    // empty until a file has been completed.
    const QString& lastOutputFolder() const { return m_lastOutputFolder; }
    int runningFiles() const { return int(m_files.size()); }

    // Stop, or the window's close, was asked for while a run was on; both
    // are forgotten when a run starts.
    bool stopRequested() const { return m_stopRequested; }
    bool closeRequested() const { return m_closeRequested; }

signals:
    // A row has its outcome; `completed` is its status's isCompleted().
    void rowFinished(int row, bool completed);
    // The run has ended: the last file judged, the end-of-run actions done and
    // the buttons given back.
    void finished();

private:
    QString refusal(const Options& options) const;
    int filesAtOnce() const;
    bool stopAsked() const { return m_stopRequested || m_closeRequested; }
    void startMoreFiles();
    void startFile(int row);
    void endRowEarly(int row, const RowStatus& status);
    void onFileFinished(FileConversion* file, const RowStatus& status);
    void showProgress();
    void endRun();

    FileRows& m_rows;
    RunView& m_view;
    Options m_options; // taken at Start
    RunEnd& m_runEnd;

    bool m_running = false;
    bool m_ending = false;
    bool m_stopRequested = false;
    bool m_closeRequested = false;
    bool m_startingFiles = false; // inside startMoreFiles: it ends the run itself
    bool m_wholeBatchBar = false; // several at once: the bar covers the batch
    int m_rowTotal = 0;           // rows taken at Start
    int m_nextRow = 0;
    int m_rowsDone = 0;
    std::vector<std::unique_ptr<FileConversion>> m_files;
    // Album mode: every album measured before its files start.
    std::unique_ptr<AlbumMeasuring> m_albums;
    std::vector<RowStatus> m_statusesBeforeAlbums;
    void onAlbumsMeasured();
    std::set<int> m_slotsInUse;
    OutputPlaces m_outputs;
    QString m_lastOutputFolder;
};

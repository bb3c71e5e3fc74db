#pragma once

// The conversion run behind the Start and Stop buttons: every listed file in
// turn, one encoder at a time, each file's outcome written into its row.
// The run reaches the window only through the narrow interfaces below, so a
// test or another front end can drive it.

#include "conversion/EncoderJob.h"

#include <QString>

class Options;

// The rows of the file list, as a run reads and writes them.
class FileRows {
public:
    virtual ~FileRows() = default;
    virtual int rowCount() const = 0;
    virtual QString caption(int row) const = 0; // file name
    virtual QString folder(int row) const = 0;  // ends with "/"
    virtual QString status(int row) const = 0;
    virtual void setStatus(int row, const QString& status) = 0;
    // The encoder's log for the row's last conversion, the command line at
    // its top, kept for the session so the user can read why a file failed.
    virtual void setLog(int row, const QString& log) {
        Q_UNUSED(row);
        Q_UNUSED(log);
    }
};

enum class RunState {
    Idle,     // after a run: Start, Add, Remove, Clear enabled; Stop disabled
    Running,  // Stop enabled; Start, Add, Remove, Clear disabled
    Stopping, // Stop pressed: Start and Add enabled again; Stop disabled
};

// What a run shows: the progress bar, the buttons, the two refusal boxes.
class RunView : public ProgressView {
public:
    virtual void showRunState(RunState state) = 0;
    virtual void showWarning(const QString& text) = 0;
};

// What happens when a run ends. Tests replace it to record the order.
class EndOfRunActions {
public:
    virtual ~EndOfRunActions() = default;
    virtual void shutdown();                        // asks the system to power off
    virtual void playSound(const QString& wavPath); // returns when the sound has ended
};

class BatchRun {
public:
    BatchRun(FileRows& rows, RunView& view, const Options& options, EndOfRunActions& endActions);

    void btnConvertClick();
    void btnStopClick();

    bool isRunning() const { return m_running; }

    // The hidden name under which an output is written until it is complete:
    // in the output's folder, with the output's extension.
    static QString PartialOutputPath(const QString& outputPath);

private:
    void convertRow(int row);
    QString outputNameFor(const QString& inputPath) const;

    FileRows& m_rows;
    RunView& m_view;
    const Options& m_options;
    EndOfRunActions& m_endActions;
    bool m_running = false;
};

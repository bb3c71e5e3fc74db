#pragma once

// Stand-ins for the window around a conversion run: rows in a vector, a view
// that records what it is shown, an end of run that records its steps.

#include "engine/run/BatchRun.h"
#include "engine/run/RunEnd.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

// The statuses the tests expect most; an encoder's complaint is
// RowStatus::error with its phrase.
inline const RowStatus kReady = RowStatus::ready();
inline const RowStatus kConverting = RowStatus::converting();
inline const RowStatus kCompleted = RowStatus::completed();
inline const RowStatus kStopped = RowStatus::stopped();
inline const RowStatus kNotFound = RowStatus::failed(RowStatus::Failure::FileNotFound);
inline const RowStatus kCannotConvert = RowStatus::failed(RowStatus::Failure::CannotConvert);
inline const RowStatus kCannotCopy = RowStatus::failed(RowStatus::Failure::CannotCopyToTemp);

struct VectorRows : FileRows {
    struct Row {
        QString caption, folder;
        RowStatus status;
        QString outputPath; // where a completed row's output went
        QString log;        // what the details window would show
    };
    std::vector<Row> rows;
    std::function<void(int row, const RowStatus& status)> onStatus;

    void add(const QString& path) {
        const QFileInfo info(path);
        rows.push_back({info.fileName(), info.path() + "/", RowStatus::ready(), QString(), QString()});
    }
    int rowCount() const override { return int(rows.size()); }
    QString caption(int r) const override { return rows[size_t(r)].caption; }
    QString folder(int r) const override { return rows[size_t(r)].folder; }
    RowStatus status(int r) const override { return rows[size_t(r)].status; }
    void setStatus(int r, const RowStatus& s) override {
        rows[size_t(r)].status = s;
        if (onStatus)
            onStatus(r, s);
    }
    void setOutputPath(int r, const QString& path) override { rows[size_t(r)].outputPath = path; }
    void setLog(int r, const QString& log) override { rows[size_t(r)].log = log; }
    // What the window would have measured of a row when it was listed.
    std::map<int, SourceMeasurement> measurements;
    std::optional<SourceMeasurement> measurement(int r) const override {
        const auto it = measurements.find(r);
        return it == measurements.end() ? std::nullopt : std::optional<SourceMeasurement>(it->second);
    }
};

struct RecordingView : RunView {
    int maximum = 0, position = 0, highestPosition = 0, maximumsSet = 0;
    std::vector<RunState> states;
    QStringList warnings;
    std::function<void(int)> onPosition;

    void setMaximum(int s) override {
        maximum = s;
        ++maximumsSet;
    }
    void setPosition(int s) override {
        position = s;
        highestPosition = std::max(highestPosition, s);
        if (onPosition)
            onPosition(s);
    }
    void showRunState(RunState s) override { states.push_back(s); }
    void showWarning(const QString& text) override { warnings << text; }
};

// The end of a run with its steps recorded instead of made: nothing powers
// off, nothing plays.
class RecordingRunEnd : public RunEnd {
public:
    QStringList calls;

protected:
    void powerOff() override { calls << "shutdown"; }
    void playSound(const QString& wav) override {
        calls << "sound:" + QFileInfo(wav).fileName();
        soundEnded();
    }
};

// Presses Start and handles events until the run has ended (at once when
// Start was refused).
inline void RunToEnd(BatchRun& batch, const Options& options) {
    QEventLoop loop;
    QObject::connect(&batch, &BatchRun::finished, &loop, &QEventLoop::quit);
    batch.start(options);
    if (batch.isRunning())
        loop.exec();
}

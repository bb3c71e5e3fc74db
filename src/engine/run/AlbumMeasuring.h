#pragma once

// Album mode's first step in a run: every file of every album measured before
// any of them is converted, since a track's gain depends on all the others'.
// Files measured when they were listed (and unchanged since) are read back
// from the cache; the rest are decoded here, several at once. Then each album
// gets its one level (AlbumLevel), and the measurements' blocks are let go:
// each file reads its own back when its turn comes.

#include "engine/analysis/BackgroundMeasuring.h"
#include "engine/levels/AlbumLevel.h"
#include "settings/Options.h"

#include <QObject>

#include <optional>
#include <vector>

class FileRows;

class AlbumMeasuring : public QObject {
    Q_OBJECT
public:
    AlbumMeasuring(FileRows& rows, const Options& options, QObject* parent = nullptr);

    // Measures what is not measured yet among the first `rowTotal` rows;
    // done() follows from the event loop in every case.
    void start(int rowTotal);
    // Ends the measuring; done() follows.
    void stop();
    bool isMeasuring() const { return m_going; }

    // The level of the row's album; nothing for a file that could not be
    // measured (the run then says what is wrong with it).
    std::optional<AlbumLevel> levelOf(int row) const;
    // The row's whole measurement: from the list, else from this run's own.
    std::optional<SourceMeasurement> measurement(int row) const;

signals:
    void done();

private:
    QString pathOf(int row) const;
    void onMeasured(const QString& path);
    void decide();
    void finish();

    FileRows& m_rows;
    const Options& m_options;
    BackgroundMeasuring m_measuring;
    int m_rowTotal = 0;
    int m_waiting = 0;
    bool m_going = false;
    bool m_stopped = false;
    std::vector<int> m_albumOfRow; // into m_levels; -1 for none
    std::vector<AlbumLevel> m_levels;
};

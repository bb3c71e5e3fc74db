#pragma once

// How the files of a run came out, counted the same way wherever a run is
// shown: the window's line under the bar and the batch mode's summary.

#include "engine/run/RowStatus.h"

#include <QList>
#include <QString>

class FileRows;

struct RunCounts {
    int completed = 0;
    int failed = 0;
    int skipped = 0; // the run chose not to convert it (its output exists)
    int stopped = 0;
    int notStarted = 0;

    // Counts one file by its final status; a status a run would not end
    // with (Ready, converting) counts as not started.
    void add(const RowStatus& status);
    // Whether the files that were asked for all came out (skips allowed).
    bool allDone() const { return failed == 0 && stopped == 0 && notStarted == 0; }
    // "2 completed, 1 failed, 1 skipped, 2 stopped, 7 not started" in the
    // interface language: the first two always, the others when there are
    // any.
    QString summary() const;
};

// After a run has ended: the rows it never reached (still Ready, as after
// Stop) are marked "Not started". Returns those rows.
QList<int> MarkNotStartedRows(FileRows& rows);

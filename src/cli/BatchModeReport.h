#pragma once

// What "loudmill --batch" prints: one record per file on standard output,
// errors, the progress line and the summary on standard error. Records are
// for scripts: a field never holds the separator that ends it.

#include "engine/run/RowStatus.h"
#include "engine/run/RunCounts.h"

#include <QElapsedTimer>
#include <QString>

// "12 completed, 1 failed, 0 skipped", with the stopped and not started
// ones after it when there are any, and the named paths that never became
// files (missing, unreadable, a name that is no text): in the language in
// use, English unless --lang names another; the numbers as plain digits.
QString BatchSummary(const RunCounts& counts, int notRead);

// Whether a failed, stopped or not started file: what --quiet still prints.
bool IsFailure(const RowStatus& status);

// The name as a shell user would type it inside double quotes, with a tab,
// a line break and other control characters as escapes, so that an error
// line about it is one line.
QString EscapedName(const QString& path);

// Whether the name can be a tab-separated field of one line.
bool FitsOneLine(const QString& path);

class BatchReport {
public:
    // The progress line only when asked and standard error is a terminal.
    BatchReport(bool nullSeparated, bool progress);

    // One file's record; false once standard output is closed (the reader
    // went away), and nothing is written after that.
    bool printRow(const QString& status, const QString& source, const QString& output);
    // A record made elsewhere (a JSON line), written whole; false as printRow.
    bool printRecord(const QByteArray& record);
    // "loudmill: <text>" on standard error, clearing the progress line first.
    void printError(const QString& text);
    // The progress line, redrawn in place: a terminal only.
    void showProgress(int done, int total, double fraction);
    void printSummary(const RunCounts& counts, int notRead);

    bool outputClosed() const { return m_outputClosed; }
    bool showsProgress() const { return m_progress; }

private:
    void clearProgress();

    bool m_null;
    bool m_progress;
    bool m_progressShown = false;
    bool m_outputClosed = false;
    QElapsedTimer m_clock;
};

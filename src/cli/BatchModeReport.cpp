/*
 * Formats and writes what a batch run prints: records to standard output, and errors, progress and
 * the summary to standard error. Everything goes through WriteAll straight to the file
 * descriptors, with no buffer to flush. A progress line may be standing on the terminal, so the
 * printing methods erase it first, and the next showProgress draws it again. The first failed
 * write to standard output sets m_outputClosed, after which further records are refused.
 */
#include "cli/BatchModeReport.h"

#include "cli/BatchTexts.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace {

// The whole buffer, or false: a reader that went away (EPIPE) or any other
// refusal ends the writing.
bool WriteAll(int fd, const QByteArray& bytes) {
    // write() may take only part of the buffer: if 4 of 10 bytes go out, the loop goes on with the
    // other 6. An interrupted call is repeated, and a result of 0 counts as failure so that the
    // loop cannot spin. An empty buffer succeeds without a call.
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= n;
    }
    return true;
}

// Hours appear only when there are some: 65 gives "1:05" and 3725 gives "1:02:05".
QString Clock(qint64 seconds) {
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    return h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'))
                 : QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar('0'));
}

} // namespace

QString BatchSummary(const RunCounts& counts, int notRead) {
    // The window's summary, with the skipped ones always counted. Numbers as
    // plain digits in every language, for scripts.
    QString text = Text(Msg::RunSummary).arg(counts.completed).arg(counts.failed);
    text += Text(Msg::RunSkipped, counts.skipped).arg(counts.skipped);
    if (counts.stopped > 0)
        text += Text(Msg::RunStopped, counts.stopped).arg(counts.stopped);
    if (counts.notStarted > 0)
        text += Text(Msg::RunNotStarted, counts.notStarted).arg(counts.notStarted);
    // An exit status of 1 with every count above in order would leave a
    // script to guess what went wrong.
    if (notRead > 0)
        text += Text(BatchMsg::NotRead, notRead).arg(notRead);
    return text;
}

bool IsFailure(const RowStatus& status) {
    // Counts the one file as a run of its own and asks the run's own question, so --quiet follows
    // the rule in RunCounts without a second copy of it.
    RunCounts counts;
    counts.add(status);
    return !counts.allDone();
}

QString EscapedName(const QString& path) {
    QString text = QStringLiteral("\"");
    for (const QChar c : path) {
        switch (c.unicode()) {
        case '\t':
            text += QLatin1String("\\t");
            break;
        case '\n':
            text += QLatin1String("\\n");
            break;
        case '\r':
            text += QLatin1String("\\r");
            break;
        case '\\':
        case '"':
            text += '\\';
            text += c;
            break;
        default:
            // Control characters without a short form become two hex digits, so 0x1b is written as
            // \x1b. Letters outside ASCII pass unchanged.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
            else
                text += c;
        }
    }
    return text + '"';
}

bool FitsOneLine(const QString& path) {
    // These are the two separators printRow uses without --null. It writes fields as given, so the
    // name has to be tested before it gets there.
    return !path.contains('\t') && !path.contains('\n');
}

BatchReport::BatchReport(bool nullSeparated, bool progress)
    : m_null(nullSeparated), m_progress(progress && ::isatty(STDERR_FILENO) == 1) {
    m_clock.start();
}

bool BatchReport::printRow(const QString& status, const QString& source, const QString& output) {
    if (m_outputClosed)
        return false;
    clearProgress();
    // Paths go out as the system spells them, whatever the locale.
    const char field = m_null ? '\0' : '\t';
    const char end = m_null ? '\0' : '\n';
    QByteArray record = status.toLocal8Bit() + field + QFile::encodeName(source) + field +
                        QFile::encodeName(output) + end;
    // The record is built whole before writing, then the result is remembered: after one failure,
    // later calls return false at the top.
    m_outputClosed = !WriteAll(STDOUT_FILENO, record);
    return !m_outputClosed;
}

bool BatchReport::printRecord(const QByteArray& record) {
    if (m_outputClosed)
        return false;
    clearProgress();
    m_outputClosed = !WriteAll(STDOUT_FILENO, record);
    return !m_outputClosed;
}

void BatchReport::printError(const QString& text) {
    clearProgress();
    WriteAll(STDERR_FILENO, "loudmill: " + text.toLocal8Bit() + '\n');
}

// `fraction` is the share of the work done, from 0 to 1. The percentage is cut, not rounded, so
// 0.999 still shows 99.
void BatchReport::showProgress(int done, int total, double fraction) {
    if (!m_progress)
        return;
    const qint64 elapsed = m_clock.elapsed() / 1000;
    QString line = Text(BatchMsg::Progress, total)
                       .arg(done)
                       .arg(total)
                       .arg(int(fraction * 100))
                       .arg(Clock(elapsed));
    // Assumes the rest runs at the pace so far: 30 seconds at 0.25 leave 30 * 0.75 / 0.25 = 90,
    // shown as "1:30". The lower bound avoids dividing by zero and wild early guesses.
    if (fraction > 0.01 && fraction < 1.0)
        line += Text(BatchMsg::TimeLeft).arg(Clock(qint64(elapsed * (1 - fraction) / fraction)));
    // Back to the line's start, the line, the rest of the old one erased.
    WriteAll(STDERR_FILENO, "\r" + line.toLocal8Bit() + "\033[K");
    m_progressShown = true;
}

void BatchReport::clearProgress() {
    if (!m_progressShown)
        return;
    WriteAll(STDERR_FILENO, "\r\033[K");
    m_progressShown = false;
}

void BatchReport::printSummary(const RunCounts& counts, int notRead) {
    clearProgress();
    WriteAll(STDERR_FILENO, BatchSummary(counts, notRead).toLocal8Bit() + '\n');
}

/*
 * Tallies how each file of a run ended, words the totals in the interface language, and marks the
 * rows that were never started.
 */
#include "engine/run/RunCounts.h"

#include "engine/run/BatchRun.h"
#include "texts/LanguageLocale.h"
#include "texts/Messages.h"

void RunCounts::add(const RowStatus& status) {
    switch (status.state()) {
    case RowStatus::State::Completed:
        ++completed;
        break;
    case RowStatus::State::Failed:
        ++failed;
        break;
    case RowStatus::State::Stopped:
        ++stopped;
        break;
    case RowStatus::State::NotStarted:
    // Ready shares this count, so the totals come out the same whether or not MarkNotStartedRows()
    // has already run.
    case RowStatus::State::Ready:
    case RowStatus::State::Analysing:
    case RowStatus::State::Converting:
        ++notStarted;
        break;
    case RowStatus::State::Skipped:
        ++skipped;
        break;
    }
}

QString RunCounts::summary() const {
    const QLocale locale = InterfaceLocale();
    QString text = Text(Msg::RunSummary).arg(locale.toString(completed), locale.toString(failed));
    const struct {
        int count;
        const CountMessage& words;
    } others[] = {{skipped, Msg::RunSkipped},
                  {stopped, Msg::RunStopped},
                  {notStarted, Msg::RunNotStarted}};
    // With 1 skipped, 0 stopped and 7 not started, two parts are appended after the completed and
    // failed counts.
    for (const auto& other : others) {
        if (other.count > 0)
            text += Text(other.words, other.count).arg(locale.toString(other.count));
    }
    return text;
}

QList<int> MarkNotStartedRows(FileRows& rows) {
    QList<int> marked;
    for (int row = 0; row < rows.rowCount(); ++row) {
        // Only Ready rows change; a row that completed, failed or was stopped keeps its own
        // outcome.
        if (rows.status(row).isReady()) {
            rows.setStatus(row, RowStatus::notStarted());
            marked << row;
        }
    }
    return marked;
}

// The main window as the run's view: Start and Stop, the bar, the buttons
// in each state of the run, the refusal boxes, the outcome under the bar and
// the notification when a run ends.

#include "gui/DesktopNotification.h"
#include "gui/DesktopShell.h"
#include "gui/MainWindow.h"
#include "texts/ProductInfo.h"
#include "gui/SettingsWindow.h"
#include "settings/Settings.h"
#include "texts/LanguageLocale.h"
#include "texts/Messages.h"
#include "engine/analysis/BackgroundMeasuring.h"
#include "engine/run/FileConversion.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The bar shows nothing rather than a busy animation while the duration is
// not known yet (a maximum of 0).
void SetBarRange(QProgressBar* bar, int maximum) {
    bar->setRange(0, maximum > 0 ? maximum : 1);
}

// How many of the rows' sources the run would write over: with "Replace
// it", an output named and placed as its own source.
int SourcesReplaced(const Options& options, const FileRows& rows, const QList<int>& which) {
    if (options.existingOutput() != ExistingOutput::Replace)
        return 0;
    int count = 0;
    for (int row : which) {
        const QFileInfo source(rows.folder(row) + rows.caption(row));
        const QString folder =
            WithDelimiter(options.sameFolderAsSource ? rows.folder(row) : options.outputFolder);
        const QFileInfo output(folder + OutputNameFor(options, rows.caption(row)));
        if (source.exists() && output.exists() &&
            output.canonicalFilePath() == source.canonicalFilePath())
            ++count;
    }
    return count;
}

// A question before a run that cannot be taken back; No is the safe answer.
bool AskYesNo(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Question, ProductInfo::ApplicationTitle, text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

void MainWindow::makeRun() {
    if (!m_runRows)
        m_runRows = std::make_unique<ChosenRows>(*m_model);
    m_run = std::make_unique<BatchRun>(*m_runRows, *this, *m_runEnd);
    connect(m_run.get(), &BatchRun::rowFinished, this,
            [this](int row, bool) { m_runCounts.add(m_runRows->status(row)); });
    connect(m_run.get(), &BatchRun::finished, this, [this] {
        // Closed during the run: the program ends now that the run has ended.
        if (m_closing) {
            QCoreApplication::quit();
            return;
        }
        notifyRunEnded(m_runCounts.completed, m_runCounts.failed);
        m_lastRunCounts = std::exchange(m_runCounts, RunCounts());
        showRunSummary();
    });
}

void MainWindow::setRunEnd(RunEnd* runEnd) {
    m_runEnd = runEnd ? runEnd : &m_countdownRunEnd;
    makeRun();
}

void MainWindow::setQuestionAsker(Question asker) {
    m_ask = asker ? std::move(asker) : Question(&AskYesNo);
}

QList<int> MainWindow::rowsToConvert() {
    QList<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (!m_model->status(row).isCompleted())
            rows << row;
    }
    if (!rows.isEmpty() || m_model->rowCount() == 0)
        return rows;
    // Every file is converted already: again only when the user says so.
    if (!m_ask(this, Text(Msg::ConvertAllAgain)))
        return {};
    for (int row = 0; row < m_model->rowCount(); ++row)
        rows << row;
    return rows;
}

void MainWindow::startConverting() {
    if (m_run->isRunning())
        return; // Start is enabled again while a stop winds up
    // Finished files are not converted twice unless the user asks for it.
    const QList<int> rows = rowsToConvert();
    if (rows.isEmpty() && m_model->rowCount() > 0)
        return;
    // The run keeps this copy: changes made in Settings meanwhile apply to
    // the next run.
    const Options options = m_settings.current();
    // Writing over the originals is the one step that cannot be undone: the
    // user says so for this run, knowing how many.
    if (const int replaced = SourcesReplaced(options, *m_model, rows); replaced > 0) {
        if (!m_ask(this,
                   Text(Msg::ReplaceOriginals, replaced).arg(InterfaceLocale().toString(replaced))))
            return;
    }
    m_runRows->choose(rows);
    m_runCounts = RunCounts();
    runSummaryLabel->hide();
    m_run->start(options);
}

void MainWindow::stopConverting() {
    m_run->stop();
}

void MainWindow::setMaximum(int seconds) {
    SetBarRange(progressBar, seconds);
}

void MainWindow::setPosition(int seconds) {
    if (seconds > progressBar->maximum())
        progressBar->setMaximum(seconds);
    progressBar->setValue(seconds);
}

void MainWindow::showRunState(RunState state) {
    m_runGoing = state != RunState::Idle;
    if (m_settingsWindow)
        m_settingsWindow->setRunGoing(m_runGoing);
    const bool running = state == RunState::Running;
    startButton->setEnabled(!running && m_model->rowCount() > 0);
    stopButton->setEnabled(running);
    addFilesButton->setEnabled(!running);
    addFolderButton->setEnabled(!running);
    // A run's encoders come first: the measuring goes on, one file at a time.
    m_measuring->setFilesAtOnce(state == RunState::Idle ? kMeasuredAtOnce : 1);
    if (state == RunState::Running) {
        removeButton->setEnabled(false);
        clearButton->setEnabled(false);
        // The run has begun: its rows show the previous outcome no more.
        for (int row = 0; row < m_runRows->rowCount(); ++row)
            m_runRows->setStatus(row, RowStatus::ready());
    } else if (state == RunState::Idle) {
        // The files a stop left unreached say so, as in the batch mode.
        for (int row : MarkNotStartedRows(*m_runRows))
            m_runCounts.add(m_runRows->status(row));
        // The run is still winding up here: the count decides directly.
        const bool any = m_model->rowCount() > 0;
        removeButton->setEnabled(any);
        clearButton->setEnabled(any);
        // Files handed over while the run had the list.
        addWaitingPaths();
    }
}

void MainWindow::setWarningSink(WarningSink sink) {
    m_warn = std::move(sink);
}

void MainWindow::showWarning(const QString& text) {
    if (m_warn) {
        m_warn(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, ProductInfo::ApplicationTitle, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

void MainWindow::setNotifier(Notifier notifier) {
    m_notify = notifier ? std::move(notifier) : Notifier(&ShowDesktopNotification);
}

void MainWindow::notifyRunEnded(int completed, int failed) {
    // Someone watching the window sees the outcome there.
    if (isActiveWindow() || !m_notify)
        return;
    const QLocale locale = InterfaceLocale();
    QString body = AfterLabel(Text(Msg::RunCompletedLabel), locale.toString(completed));
    if (failed > 0)
        body += '\n' + AfterLabel(Text(Msg::RunFailedLabel), locale.toString(failed));
    m_notify(Text(Msg::RunEnded), body);
}

void MainWindow::forgetLastRun() {
    if ((m_run && m_run->isRunning()) || m_heldBackJoining)
        return;
    progressBar->setValue(0);
    runSummaryLabel->hide();
}

void MainWindow::showRunSummary() {
    QString line = m_lastRunCounts.summary().toHtmlEscaped();
    if (m_run && !m_run->lastOutputFolder().isEmpty())
        line += QString::fromUtf8(" \u2014 <a href=\"folder\">%1</a>")
                    .arg(Text(Msg::OpenOutputFolder).toHtmlEscaped());
    runSummaryLabel->setText(line);
    runSummaryLabel->setToolTip(QString());
    runSummaryLabel->show();
}

void MainWindow::openOutputFolder() {
    if (m_run && !m_run->lastOutputFolder().isEmpty())
        OpenFolder(m_run->lastOutputFolder(), this);
}

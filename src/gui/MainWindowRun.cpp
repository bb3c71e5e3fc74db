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

#include <QCoreApplication>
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

} // namespace

void MainWindow::makeRun() {
    m_run = std::make_unique<BatchRun>(*m_model, *this, *m_runEnd);
    connect(m_run.get(), &BatchRun::rowFinished, this,
            [this](int, bool completed) { ++(completed ? m_runCompleted : m_runFailed); });
    connect(m_run.get(), &BatchRun::finished, this, [this] {
        // Closed during the run: the program ends now that the run has ended.
        if (m_closing) {
            QCoreApplication::quit();
            return;
        }
        notifyRunEnded(m_runCompleted, m_runFailed);
        m_lastRunCompleted = m_runCompleted;
        m_lastRunFailed = m_runFailed;
        m_runCompleted = m_runFailed = 0;
        showRunSummary();
    });
}

void MainWindow::setRunEnd(RunEnd* runEnd) {
    m_runEnd = runEnd ? runEnd : &m_countdownRunEnd;
    makeRun();
}

void MainWindow::startConverting() {
    if (!m_run->isRunning()) {
        m_runCompleted = m_runFailed = 0;
        runSummaryLabel->hide();
    }
    // The run keeps this copy: changes made in Settings meanwhile apply to
    // the next run.
    m_run->start(m_settings.current());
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
    startButton->setEnabled(!running);
    stopButton->setEnabled(running);
    addFilesButton->setEnabled(!running);
    if (state == RunState::Running) {
        removeButton->setEnabled(false);
        clearButton->setEnabled(false);
    } else if (state == RunState::Idle) {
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
    if (m_run && m_run->isRunning())
        return;
    progressBar->setValue(0);
    runSummaryLabel->hide();
}

void MainWindow::showRunSummary() {
    QString line =
        Text(Msg::RunSummary)
            .arg(QLocale().toString(m_lastRunCompleted), QLocale().toString(m_lastRunFailed))
            .toHtmlEscaped();
    if (m_run && !m_run->lastOutputFolder().isEmpty())
        line += QString::fromUtf8(" \u2014 <a href=\"folder\">%1</a>")
                    .arg(Text(Msg::OpenOutputFolder).toHtmlEscaped());
    runSummaryLabel->setText(line);
    runSummaryLabel->show();
}

void MainWindow::openOutputFolder() {
    if (m_run && !m_run->lastOutputFolder().isEmpty())
        OpenFolder(m_run->lastOutputFolder());
}

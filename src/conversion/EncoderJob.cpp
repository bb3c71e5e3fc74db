#include "EncoderJob.h"

#include "EncoderLog.h"
#include "RunFlags.h"
#include "platform/Error.h"
#include "conversion/LogText.h"
#include "util/ProcessEnd.h"
#include "util/Waits.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <exception>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The log exists as soon as the process has started (it is opened before the
// encoder runs), so this limit only matters when something removes it.
constexpr int kLogLimitMs = 30000;
constexpr int kLogPollMs = 500;
// Short, so that a file the encoder finishes in a fraction of a second is not
// held up; each poll reads a log that is still only a few kilobytes.
constexpr int kDurationPollMs = 25;
// After an error phrase, how long the duration line may still take to appear:
// the encoder names a bad input just before it prints the input's duration,
// and the duration's verdict ("N/A") must not depend on which came first.
constexpr int kDurationAfterErrorMs = 1000;
constexpr int kProgressIntervalMs = 1000;
// How often the flags set by the window's handlers are looked at while waiting.
constexpr int kFlagPollMs = 50;
constexpr int kEndPollMs = 50;

const QString kCannotStart = QStringLiteral("Cannot start FFMPEG");
const QString kDurationUnknown = QStringLiteral("DURATION_UNKNOWN");
const QString kDurationEmpty = QStringLiteral("DURATION_EMPTY");

bool StopOrClose() {
    return StopRequested || CloseRequested || ApplicationTerminating;
}

// The line "  Duration: 00:03:25.47, start: ..." is written in several pieces;
// reading it before its end would lose the time.
bool HasDurationLine(const QString& log) {
    const int at = log.indexOf(QStringLiteral("Duration:"));
    if (at < 0)
        return false;
    return log.indexOf(QLatin1Char('\n'), at) >= 0 || log.indexOf(QLatin1Char('\r'), at) >= 0;
}

class EncoderJob {
public:
    EncoderJob(const EncoderRequest& request, ProgressView& progress)
        : m_request(request), m_progress(progress) {}

    ~EncoderJob() { endEncoderQuietly(); }

    EncoderOutcome run() {
        EncoderOutcome outcome;
        if (!start())
            return outcome;
        outcome.started = true;
        try {
            waitForEncoderStart();
            supervise();
        } catch (const platform::Error& error) {
            failWith(error.text());
        } catch (const std::exception& error) {
            failWith(QString::fromLocal8Bit(error.what()));
        }
        endEncoderQuietly();
        outcome.exitedNormally = m_process.exitStatus() == QProcess::NormalExit;
        outcome.exitCode = outcome.exitedNormally ? m_process.exitCode() : -1;
        return outcome;
    }

private:
    bool start() {
        m_process.setProgram(m_request.program);
        m_process.setArguments(m_request.arguments);
        m_process.setWorkingDirectory(m_request.workingFolder);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_request.logPath, QIODevice::Truncate);
        // An encoder must not outlive a program that was killed: nothing would
        // be left to end it, and it would go on writing an output nobody judges.
        // The signal follows the starting thread, which is the GUI thread.
        const pid_t parent = ::getpid();
        m_process.setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
        });
        m_process.start();
        return m_process.waitForStarted(-1);
    }

    // The first error found names the file's failure; a later one raised
    // while the encoder was being ended for it would only hide it.
    static void failWith(const QString& text) {
        if (EncoderError.isEmpty())
            EncoderError = text;
    }

    bool running() const { return m_process.state() != QProcess::NotRunning; }

    QString readLog() const {
        return WithoutQuotedText(ReadEncoderLog(m_request.logPath), m_request.quotedPaths);
    }

    // Waits up to `ms` with the window responsive; ends early when the
    // encoder has exited or the user has asked to stop or close.
    void waitResponsive(int ms, int pollMs) {
        WaitWithMessagesUntil(
            ms, [this] { return !running() || StopOrClose(); }, pollMs);
    }

    void waitForEncoderStart() {
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(m_request.logPath)) {
            if (clock.elapsed() >= kLogLimitMs || !running()) {
                EncoderError = kCannotStart;
                return;
            }
            if (StopOrClose())
                return;
            waitResponsive(kLogPollMs, kFlagPollMs);
        }

        // Waiting only for a duration or a known complaint would wait for ever
        // on an encoder that exits with neither, or after a Stop.
        QString log;
        QElapsedTimer sinceError;
        for (;;) {
            const bool exited = !running(); // before the read, so the read is complete
            log = readLog();
            if (HasDurationLine(log) || exited)
                break;
            if (!sinceError.isValid() && !FindEncoderError(log).isEmpty())
                sinceError.start();
            if (sinceError.isValid() && sinceError.elapsed() >= kDurationAfterErrorMs)
                break;
            if (StopOrClose())
                return; // no verdict: the supervision ends the encoder as asked
            waitResponsive(kDurationPollMs, kDurationPollMs);
        }

        DurationText = ReadDurationText(log);
        if (DurationText == QLatin1String("N/A")) {
            EncoderError = kDurationUnknown;
            endEncoder();
            return;
        }
        const QString phrase = FindEncoderError(readLog());
        if (!phrase.isEmpty()) {
            EncoderError = phrase;
            endEncoder();
            return;
        }
        if (DurationText.isEmpty()) {
            EncoderError = kDurationEmpty;
            endEncoder();
            return;
        }
        m_progress.setMaximum(TimeTextToSeconds(DurationText));
    }

    void supervise() {
        for (;;) {
            if (StopOrClose() || !EncoderError.isEmpty()) {
                endEncoder();
                WaitWithMessagesUntil(
                    kEndPollMs, [this] { return !running(); }, kEndPollMs);
            } else {
                WaitWithMessages(0);
            }
            const bool exited = !running();
            updateProgress(!exited);
            if (exited || ApplicationTerminating)
                return;
        }
    }

    void updateProgress(bool waitFirst) {
        if (StopOrClose())
            return;
        if (waitFirst)
            waitResponsive(kProgressIntervalMs, kFlagPollMs);
        const QString lines = LastLines(readLog(), 3);
        if (lines.isEmpty())
            return;
        const QString time = NewestProgressTime(lines);
        if (!time.isEmpty())
            m_progress.setPosition(qMax(0, TimeTextToSeconds(time)));
    }

    // Everything started from the encoder's file goes, as the batch run does
    // before each file, and our own child for certain even if the scan of the
    // running processes missed it.
    void endEncoder() {
        KillProcessByPath(m_request.program);
        if (running())
            m_process.kill();
    }

    // The last word on the way out: no error may escape from here, and the
    // child must have been reaped before the job returns.
    void endEncoderQuietly() {
        while (running()) {
            try {
                KillProcessByPath(m_request.program);
            } catch (...) {
                // Our own child is still ended below.
            }
            m_process.kill();
            m_process.waitForFinished(kEndPollMs);
        }
    }

    const EncoderRequest& m_request;
    ProgressView& m_progress;
    QProcess m_process;
};

} // namespace

EncoderOutcome RunEncoder(const EncoderRequest& request, ProgressView& progress) {
    if (!EncoderError.isEmpty())
        return EncoderOutcome();
    EncoderJob job(request, progress);
    return job.run();
}

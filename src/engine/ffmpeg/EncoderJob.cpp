#include "engine/ffmpeg/EncoderJob.h"

#include "engine/ffmpeg/EncoderLog.h"
#include "engine/ffmpeg/LogText.h"
#include "platform/Error.h"

#include <csignal>
#include <exception>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kDurationAfterErrorMs = 1000;

// A background measurement's niceness: a conversion's encoders, at 0, get
// the cores first, and the measuring goes on with what is left.
constexpr int kBackgroundNice = 10;
// The duration and progress are read from the newest part of the output;
// the whole output is kept only up to this size for the final judgement
// (a log is a few kilobytes; a hostile tag cannot make it grow without end).
constexpr qsizetype kKeptOutputBytes = 4 * 1024 * 1024;

const QString kDurationUnknown = QStringLiteral("DURATION_UNKNOWN");
const QString kDurationEmpty = QStringLiteral("DURATION_EMPTY");

// The code for an encoder ended by a signal (Qt gives its number as the exit
// code): a crash of its own, or an end from outside.
QString EndingSignalCode(int signalNumber) {
    switch (signalNumber) {
    case SIGSEGV:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
        return QStringLiteral("ENCODER_CRASHED");
    default:
        return QStringLiteral("ENCODER_KILLED");
    }
}

// The line "  Duration: 00:03:25.47, start: ..." is written in several pieces;
// reading it before its end would lose the time.
bool HasDurationLine(const QString& log) {
    const qsizetype at = log.indexOf(QStringLiteral("Duration:"));
    if (at < 0)
        return false;
    return log.indexOf(QLatin1Char('\n'), at) >= 0 || log.indexOf(QLatin1Char('\r'), at) >= 0;
}

// The newest progress lines of a piece of output, newest first as LastLines
// gives them. Progress lines stand at the start of a line ("size=",
// "frame=", "Lsize="); a file's tags are indented, so a title holding
// "time=... bitrate=" is never taken for progress.
QString ProgressLines(const QByteArray& chunk) {
    const QString tail = QString::fromLocal8Bit(chunk.right(2048));
    QString result;
    // Every line of the tail, not the last few: a filter's summary (volumedetect
    // prints a dozen lines) may come in the same piece as the final progress
    // line when the machine is busy, and would push it out of a short window.
    for (const QString& line : LastLines(tail, 64).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1String("size=")) || line.startsWith(QLatin1String("frame=")) ||
            line.startsWith(QLatin1String("Lsize=")))
            result += line + QStringLiteral("\r\n");
    }
    return result;
}

} // namespace

EncoderJob::EncoderJob(EncoderRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request)) {
    if (m_request.metering != Metering::None)
        m_meter = std::make_unique<LevelMeter>(m_request.metering);
    m_errorGrace.setSingleShot(true);
    m_errorGrace.setInterval(kDurationAfterErrorMs);
    connect(&m_errorGrace, &QTimer::timeout, this, [this] { decideDuration(false); });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
        if (m_meter)
            readAudio();
        else
            readOutput();
    });
    connect(&m_process, &QProcess::readyReadStandardError, this, &EncoderJob::readOutput);
    connect(&m_process, &QProcess::finished, this, &EncoderJob::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            m_failedToStart = true;
            onFinished();
        }
    });
}

EncoderJob::~EncoderJob() {
    // A job dropped while its encoder runs must not leave it behind.
    disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void EncoderJob::start() {
    m_log.setFileName(m_request.logPath);
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTimer::singleShot(0, this, &EncoderJob::onFinished);
        return;
    }
    if (!m_request.commandLine.isEmpty()) {
        m_log.write(m_request.commandLine.toLocal8Bit());
        m_log.write("\n\n");
        m_log.flush();
    }

    m_process.setProgram(m_request.program);
    m_process.setArguments(m_request.arguments);
    m_process.setWorkingDirectory(m_request.workingFolder);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(m_meter ? QProcess::SeparateChannels
                                            : QProcess::MergedChannels);
    // An encoder must not outlive a program that was killed: nothing would
    // be left to end it, and it would go on writing an output nobody judges.
    // The signal follows the starting thread, which is the GUI thread.
    const pid_t parent = ::getpid();
    const bool background = m_request.background;
    m_process.setChildProcessModifier([parent, background] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        if (background)
            ::setpriority(PRIO_PROCESS, 0, kBackgroundNice);
    });
    m_process.start();
}

void EncoderJob::stop() {
    if (m_finished)
        return;
    m_outcome.stopped = true;
    endEncoder();
}

double EncoderJob::fraction() const {
    if (m_finished)
        return 1.0;
    if (m_durationSeconds <= 0)
        return 0.0;
    return qBound(0.0, double(m_positionSeconds) / m_durationSeconds, 1.0);
}

QString EncoderJob::cleanLog() const {
    return WithoutQuotedText(QString::fromLocal8Bit(m_output), m_request.quotedPaths);
}

void EncoderJob::readAudio() {
    m_meter->feed(m_process.readAllStandardOutput());
}

void EncoderJob::readOutput() {
    const QByteArray chunk =
        m_meter ? m_process.readAllStandardError() : m_process.readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    if (m_log.isOpen()) {
        m_log.write(chunk);
        m_log.flush();
    }
    if (m_output.size() < kKeptOutputBytes)
        m_output += chunk.left(kKeptOutputBytes - m_output.size());

    try {
        if (!m_durationDecided) {
            const QString log = cleanLog();
            if (HasDurationLine(log))
                decideDuration(false);
            else if (!m_errorGrace.isActive() && !FindEncoderError(log).isEmpty())
                m_errorGrace.start();
        }
        if (m_durationDecided && m_outcome.errorText.isEmpty()) {
            const QString time = NewestProgressTime(ProgressLines(chunk));
            if (!time.isEmpty()) {
                m_positionSeconds = qMax(0, TimeTextToSeconds(time));
                emit progressed(m_positionSeconds);
            }
        }
    } catch (const platform::Error& error) {
        failWith(error.text());
    } catch (const std::exception& error) {
        failWith(QString::fromLocal8Bit(error.what()));
    }
}

void EncoderJob::decideDuration(bool exited) {
    if (m_durationDecided)
        return;
    m_durationDecided = true;
    m_errorGrace.stop();
    const QString log = cleanLog();
    m_outcome.durationText = ReadDurationText(log);
    if (m_outcome.durationText == QLatin1String("N/A")) {
        failWith(kDurationUnknown);
        return;
    }
    const QString phrase = FindEncoderError(log);
    if (!phrase.isEmpty()) {
        failWith(phrase);
        return;
    }
    if (m_outcome.durationText.isEmpty()) {
        failWith(kDurationEmpty);
        return;
    }
    try {
        m_durationSeconds = TimeTextToSeconds(m_outcome.durationText);
    } catch (const platform::Error& error) {
        failWith(error.text());
        return;
    }
    Q_UNUSED(exited);
    emit durationKnown(m_durationSeconds);
}

// The first error found names the file's failure; a later one raised while
// the encoder was being ended for it would only hide it.
void EncoderJob::failWith(const QString& text) {
    if (m_outcome.errorText.isEmpty())
        m_outcome.errorText = text;
    m_durationDecided = true;
    endEncoder();
}

void EncoderJob::endEncoder() {
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

void EncoderJob::onFinished() {
    if (m_finished)
        return;
    m_outcome.started = m_log.isOpen() && !m_failedToStart;
    if (m_outcome.started) {
        if (m_meter) {
            readAudio();
            m_outcome.levels = m_meter->finish();
        }
        readOutput();
        // Ended by a signal we did not send (the system out of memory, a user
        // with kill, a crash): a log that stops short says nothing about the
        // file, so unless it names an error it must not read as "no audio".
        if (!m_outcome.stopped && m_outcome.errorText.isEmpty() &&
            m_process.exitStatus() == QProcess::CrashExit) {
            const QString phrase = FindEncoderError(cleanLog());
            failWith(phrase.isEmpty() ? EndingSignalCode(m_process.exitCode()) : phrase);
        }
        if (!m_outcome.stopped)
            decideDuration(true);
        m_outcome.exitedNormally = m_process.exitStatus() == QProcess::NormalExit;
        m_outcome.exitCode = m_outcome.exitedNormally ? m_process.exitCode() : -1;
        if (m_outcome.errorText.isEmpty() && !m_outcome.stopped)
            m_outcome.errorText = FindEncoderError(cleanLog());
    }
    m_outcome.log = cleanLog();
    m_errorGrace.stop();
    m_log.close();
    m_finished = true;
    emit finished();
}

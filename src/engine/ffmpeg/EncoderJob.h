#pragma once

// One encoder process from start to end, driven by its signals: started
// from an argument list (no shell) with its console output read as it comes
// and written to the log, the input's duration and the progress lines read
// from that output, the encoder's known error phrases recognised, and the
// process ended on an error or on stop(). Only our own process is ever ended.

#include "engine/levels/LevelMeter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

// Where one job's progress goes (the main window's bar, or a test's recorder).
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void setMaximum(int seconds) = 0;
    virtual void setPosition(int seconds) = 0;
};

struct EncoderRequest {
    QString program;       // the encoder executable
    QStringList arguments; // BuildEncoderArguments(...)
    QString workingFolder; // the encoder's folder
    // Receives the command line, then stdout and stderr both, emptied first
    // (stdin is /dev/null). Its folder must exist, or nothing is started.
    QString logPath;
    // The input and output paths: the log repeats them, and they are taken
    // out before the log is read for errors or the duration.
    QStringList quotedPaths;
    // The command line as the user may read it, written at the top of the log.
    QString commandLine;
    // The encoder writes decoded audio as float WAV to its standard output
    // (PipedAnalysis), and the job meters its levels; the log then holds
    // standard error alone.
    Metering metering = Metering::None;
    // Work in the background (measuring listed files): the encoder runs at
    // a lower priority, so that a conversion's encoders come first.
    bool background = false;
};

struct EncoderOutcome {
    bool started = false; // false: the encoder could not be started at all
    bool exitedNormally = false;
    int exitCode = -1;    // valid when exitedNormally
    bool stopped = false; // ended by stop()
    QString errorText;    // the error found for the file (fixed English texts)
    QString durationText; // the input's duration as read, without its fraction
    QString log;          // the console output as read, for the final judgement
    std::optional<LevelReading> levels;        // with metering, when audio came
};

class EncoderJob : public QObject {
    Q_OBJECT
public:
    explicit EncoderJob(EncoderRequest request, QObject* parent = nullptr);
    ~EncoderJob() override;

    // Starts the encoder; finished() follows in every case, also when it
    // cannot be started.
    void start();
    // Ends our encoder; finished() follows once it has gone.
    void stop();

    bool isFinished() const { return m_finished; }
    const EncoderOutcome& outcome() const { return m_outcome; }
    // Seconds of input known and done; 0 while unknown.
    int durationSeconds() const { return m_durationSeconds; }
    int positionSeconds() const { return m_positionSeconds; }
    // How far the job is, 0..1.
    double fraction() const;

signals:
    void durationKnown(int seconds);
    void progressed(int seconds);
    void finished();

private:
    void readOutput();
    void readAudio();
    void decideDuration(bool exited);
    void failWith(const QString& text);
    void endEncoder();
    void onFinished();
    QString cleanLog() const;

    EncoderRequest m_request;
    QProcess m_process;
    QFile m_log;
    QByteArray m_output;
    EncoderOutcome m_outcome;
    std::unique_ptr<LevelMeter> m_meter; // with metering
    bool m_durationDecided = false;
    bool m_finished = false;
    bool m_failedToStart = false;
    int m_durationSeconds = 0;
    int m_positionSeconds = 0;
    // Once an error phrase shows, how long the duration line may still take:
    // the encoder names a bad input just before it prints the duration, and
    // the duration's verdict ("N/A") must not depend on which came first.
    QTimer m_errorGrace;
};

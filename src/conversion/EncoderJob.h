#pragma once

// Runs and watches one encoder process: starts it from an argument list (no
// shell) with its console output in the log, reads the input's duration and
// the progress lines from the log to drive a progress view, recognises the
// encoder's known error phrases, and ends the encoder on an error, on Stop
// or when the window closes. Uses and sets the flags of RunFlags.h.

#include <QString>
#include <QStringList>

// Where the progress goes (the main window's bar, or a test's recorder).
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void setMaximum(int seconds) = 0;
    virtual void setPosition(int seconds) = 0;
};

struct EncoderJobSpec {
    QString program;          // the encoder executable
    QStringList arguments;    // BuildEncoderArguments(...)
    QString workingFolder;    // the encoder's folder
    QString logPath;          // stdout and stderr both go here; stdin is /dev/null
};

struct EncoderOutcome {
    bool started = false;     // false: the encoder could not be started at all
    bool exitedNormally = false;
    int exitCode = -1;        // valid when exitedNormally
};

// Does nothing (started = false) when EncoderError is already set. Returns
// when the process has ended, or at once when the application is terminating
// and the process has been ended. May set EncoderError and DurationText.
EncoderOutcome RunEncoder(const EncoderJobSpec& spec, ProgressView& progress);

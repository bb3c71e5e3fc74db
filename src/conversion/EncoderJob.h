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

struct EncoderRequest {
    // The encoder executable. Ending the encoder ends every process started
    // from this file, so it must be the program's own copy of the encoder.
    QString program;
    QStringList arguments; // BuildEncoderArguments(...)
    QString workingFolder; // the encoder's folder
    // Receives stdout and stderr both, emptied first (stdin is /dev/null).
    // Its folder must exist, or the encoder cannot be started.
    QString logPath;
    // The input and output paths: the log repeats them, and they are taken
    // out before the log is read for errors or the duration.
    QStringList quotedPaths;
};

struct EncoderOutcome {
    bool started = false; // false: the encoder could not be started at all
    bool exitedNormally = false;
    int exitCode = -1; // valid when exitedNormally
};

// Does nothing (started = false) when EncoderError is already set, and
// returns at once with started = false when the encoder cannot be started.
// Otherwise returns when the process has ended: by itself, or ended here on
// an error, a Stop, a close, or once the application is terminating. May set
// EncoderError and DurationText; an error raised while watching (a log that
// cannot be read, a refused termination, a time that is not a time) becomes
// EncoderError and ends the encoder instead of escaping.
EncoderOutcome RunEncoder(const EncoderRequest& request, ProgressView& progress);

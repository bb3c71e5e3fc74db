#pragma once

#include <QString>

// Process-wide state through which the window's handlers, running nested
// inside a conversion, reach it. All of it lives on the GUI thread.

// Set by Stop; cleared when a run starts.
extern bool StopRequested;
// Set by the main window's close command; cleared when a run starts.
extern bool CloseRequested;
// Set once the main window has been closed: waits end at once and the run
// winds down; the program ends when the Start handler has returned.
extern bool ApplicationTerminating;

// The error found for the current file (fixed English texts); empty = none.
extern QString EncoderError;
// The input's duration as read from the log, without its fraction.
extern QString DurationText;

#pragma once

// The signals that close the window program as its close button does, but
// without the question: SIGTERM (a polite kill, the session's end), SIGINT
// (Ctrl+C in the terminal it was started from) and SIGHUP (that terminal
// closed). The files being converted end as with Stop, their partial outputs
// go, and the program returns from its event loop, so that the working
// folder and the single-instance socket are removed on the way out rather
// than left for the next start to find. Signals ignored at start stay
// ignored (StopSignals).

#include "platform/StopSignals.h"

class MainWindow;

class WindowCloseSignals {
public:
    explicit WindowCloseSignals(MainWindow& window);

private:
    StopSignals m_signals;
};

#pragma once

// The signals that end a batch as the Stop button would: SIGINT (Ctrl+C),
// SIGTERM (a polite kill), SIGHUP (the terminal closed) and SIGPIPE (the
// reader of standard output went away). The handler only writes the signal's
// number into a pipe; the event loop reads it and stops the run, so nothing
// unsafe happens inside the handler. Handlers, unlike ignored signals, are
// not inherited by the encoders this program starts.

#include <QSocketNotifier>

#include <functional>
#include <memory>

class StopSignals {
public:
    // Installs the handlers; `stop` runs in the event loop at the first one.
    explicit StopSignals(std::function<void()> stop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal that came, 0 while none did.
    int received() const { return m_received; }
    // As if `signal` came: a write refused with EPIPE is the closed reader's
    // SIGPIPE by another road.
    void take(int signal);

    // The exit status that tells the shell which signal ended the run.
    int exitStatus() const { return 128 + m_received; }

private:
    std::function<void()> m_stop;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_received = 0;
};

#pragma once

// The signals that end a run as the Stop button would: SIGINT (Ctrl+C),
// SIGTERM (a polite kill), SIGHUP (the terminal closed) and SIGPIPE (the
// reader of standard output went away). The handler only writes the signal's
// number into a pipe; the event loop reads it and stops the run, so nothing
// unsafe happens inside the handler. Handlers, unlike ignored signals, are
// not inherited by the encoders this program starts.
//
// A signal the parent left ignored stays ignored: nohup ignores SIGHUP so
// that closing the terminal does not end the run, and a shell ignores SIGINT
// for a background job so that Ctrl+C reaches only the foreground one. Taking
// such a signal over would undo what the user asked of the shell.

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class StopSignals {
public:
    // Installs the handlers for `caught` (those not ignored at start);
    // `stop` runs in the event loop at the first one.
    explicit StopSignals(std::function<void()> stop,
                         std::initializer_list<int> caught = {SIGINT, SIGTERM, SIGHUP, SIGPIPE});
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
    std::vector<int> m_handled; // the signals whose handler is ours
    int m_received = 0;
};

#include "gui/WindowSignals.h"

#include "gui/MainWindow.h"

#include <csignal>

WindowCloseSignals::WindowCloseSignals(MainWindow& window)
    : m_signals(
          [&window] {
              // Nobody is there to answer "quit during a run?": the signal is the answer.
              window.setQuitAsker([](QWidget*) { return true; });
              window.close();
          },
          {SIGTERM, SIGINT, SIGHUP}) {}

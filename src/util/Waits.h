#pragma once

// Waiting with the window responsive: other handlers of the program run
// inside these waits, so callers must expect shared state to change across
// a call.

#include <functional>

// Handles events until `ms` milliseconds have passed; 0 or less handles the
// pending events once.
void WaitWithMessages(int ms);

// As WaitWithMessages, but also ends as soon as `done` returns true; `done`
// is checked after every handled event batch and at least every `pollMs`.
// Returns whether `done` ended the wait.
bool WaitWithMessagesUntil(int ms, const std::function<bool()>& done, int pollMs = 50);

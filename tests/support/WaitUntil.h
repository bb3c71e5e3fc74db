#pragma once

// Waiting in a test for something that happens in the event loop or in
// another process, with the events handled meanwhile: the one way tests
// poll, so that none sleeps a fixed time or spins without handling events.

#include <functional>

// Handles events until `done` returns true or `timeoutMs` milliseconds have
// passed. `done` is checked after every batch of events and at least every
// 20 ms. Returns whether `done` ended the wait (also when it already held).
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

#pragma once

#include <functional>

namespace vendra::app {

// Runs `onSignal` in the event loop when the process receives SIGTERM or SIGINT (a session
// logout, a kill, Ctrl+C), so that the program ends as if its windows were closed. Install it
// before the start-up, so that a signal during a start-up message box ends the program too.
// Call once; the application object must exist.
void HandleTerminationSignals(std::function<void()> onSignal);

// The embedded database engine's first attach puts its own handlers for both signals in
// place (they shut the engine down and end nothing in a window program; until this call they
// hand the signal on to ours as well). Call after the start-up, so that only ours runs.
void ReclaimTerminationSignals();

// Whether a termination signal has reached the event loop.
bool TerminationRequested();

} // namespace vendra::app

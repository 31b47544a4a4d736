#pragma once

#include <functional>

namespace vendra::app {

// Runs `onSignal` in the event loop when the process receives SIGTERM or SIGINT (a session
// logout, a kill, Ctrl+C), so that the program ends as if its windows were closed. Install it
// before the start-up, so that a signal during a start-up message box ends the program too.
// Call once; the application object must exist.
void HandleTerminationSignals(std::function<void()> onSignal);

// The embedded database engine's first attach or create puts its own handlers for both
// signals in place: they shut the engine down from a thread of its own and end nothing in a
// window program (they hand the signal on to ours as well, and the two ends race). The data
// module calls this right after that first use, so that only ours runs. Does nothing before
// HandleTerminationSignals.
void ReclaimTerminationSignals();

// Whether a termination signal has reached the event loop.
bool TerminationRequested();

} // namespace vendra::app

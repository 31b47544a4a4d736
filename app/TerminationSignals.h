#pragma once

#include <functional>

namespace vendra::app {

// Runs `onSignal` in the event loop when the process receives SIGTERM or SIGINT (a session
// logout, a kill, Ctrl+C), so that the program ends as if its window were closed: the
// layout is saved and the database engine is shut down. Replaces the handlers the database
// client installs, which end nothing in a window program. Call once, after the start-up.
void HandleTerminationSignals(std::function<void()> onSignal);

} // namespace vendra::app

// Requests to stop a run from outside: Ctrl+C, a request to end the program (SIGTERM, SIGHUP, a
// closing console window) and a closed standard output. A run stops only where the file is safe,
// before its swap, leaving the file unchanged; once the swap has begun it goes to its end.
#pragma once

// The run's progress calls throw the engine's RunStopped once a stop was requested.
#include "progress_sink.h"

namespace tervane::cli {

// Turns the system's stop requests into StopRequested() instead of ending the process at once.
// Call once, at the start. Never fails in a way the run depends on.
void WatchStopRequests();

// Whether a stop was requested.
bool StopRequested();

// Records a stop request of the program's own (its standard output was closed).
void RequestStop();

// Whether the system is ending the program (its console window closing, a log-off, a shut-down
// on Windows): nobody is left to read what it shows or to press a key.
bool SystemEndsProgram();

}  // namespace tervane::cli

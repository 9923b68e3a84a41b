#include <windows.h>

#include <atomic>

#include "stop_request.h"

namespace tervane::cli {

namespace {

std::atomic<bool> stop_requested{false};

// Runs on a thread of its own. Ctrl+C and Ctrl+Break are taken over; for a closing console, a
// log-off or a shut-down the system ends the process when this returns, so it gives the run a
// moment to stop where the file is safe.
BOOL WINAPI OnConsoleControl(DWORD event) {
  stop_requested.store(true);
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) ::Sleep(2000);
  return TRUE;
}

}  // namespace

void WatchStopRequests() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool StopRequested() { return stop_requested.load(); }

void RequestStop() { stop_requested.store(true); }

}  // namespace tervane::cli

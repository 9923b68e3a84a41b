#include <windows.h>

#include <atomic>

#include "stop_request.h"

namespace tervane::cli {

namespace {

std::atomic<bool> stop_requested{false};
std::atomic<bool> system_ends_program{false};

// How long a closing console, a log-off or a shut-down waits for the run: the system gives the
// handler 5 s before it ends the process, and some of that goes to the process's own end.
constexpr DWORD kCloseGraceMs = 4500;

// Runs on a thread of its own. Ctrl+C and Ctrl+Break are taken over; for a closing console, a
// log-off or a shut-down the system ends the process when this returns, so it gives the run the
// time it has: the run stops at its next safe point, or ends the swap it is in, and the program
// then returns from main, which ends the process, this wait with it, at once.
BOOL WINAPI OnConsoleControl(DWORD event) {
  stop_requested.store(true);
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    system_ends_program.store(true);
    ::Sleep(kCloseGraceMs);
  }
  return TRUE;
}

}  // namespace

void WatchStopRequests() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool StopRequested() { return stop_requested.load(); }

void RequestStop() { stop_requested.store(true); }

bool SystemEndsProgram() { return system_ends_program.load(); }

}  // namespace tervane::cli

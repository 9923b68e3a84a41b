#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX declares sigaction here

#include <atomic>

#include "stop_request.h"

namespace tervane::cli {

namespace {

std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int) { stop_requested.store(true); }

}  // namespace

void WatchStopRequests() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  // A closed output shows as a failed write (EPIPE), which the output turns into a stop request.
  ::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return stop_requested.load(); }

void RequestStop() { stop_requested.store(true); }

// A POSIX terminal holds no console of the program's own: there is no key to wait for.
bool SystemEndsProgram() { return false; }

}  // namespace tervane::cli

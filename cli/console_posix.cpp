#include <cstdio>
#include <string>

#include "console.h"
#include "stop_request.h"

namespace tervane::cli {

namespace {

// Standard output is written in blocks, as on Windows: a run may log a million lines, and a call
// into the C library for each costs more than the run's own work on them.
constexpr std::size_t kOutBlock = std::size_t{64} * 1024;

std::string& PendingOut() {
  static std::string pending;
  return pending;
}

// A reader that went away (`| head -1`) ends the run as Ctrl+C would.
void StopIfClosed() {
  if (std::ferror(stdout)) RequestStop();
}

}  // namespace

void WriteOut(std::string_view utf8) {
  std::string& pending = PendingOut();
  pending += utf8;
  if (pending.size() >= kOutBlock) FlushOut();
}

void WriteErr(std::string_view utf8) {
  FlushOut();
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

void FlushOut() {
  std::string& pending = PendingOut();
  std::fwrite(pending.data(), 1, pending.size(), stdout);
  pending.clear();
  std::fflush(stdout);
  StopIfClosed();
}

}  // namespace tervane::cli

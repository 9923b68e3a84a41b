// Standard output in blocks, each made well-formed UTF-8 before it is written; the writing itself
// is the system's (console_posix.cpp, console_win.cpp).
#include "console.h"

#include <string>

#include "stop_request.h"
#include "utf8.h"

namespace tervane::cli {

namespace {

// Standard output is written in blocks: a run may log a million lines, and a system call for each
// costs more than the run's own work on them; a block still shows a long run's progress as it
// goes.
constexpr std::size_t kOutBlock = std::size_t{64} * 1024;

std::string& PendingOut() {
  static std::string pending;
  return pending;
}

// Whether standard output took every block written to it.
enum class OutState { kWritten, kFailed };
OutState out_state = OutState::kWritten;

void Write(std::string_view utf8) {
  // After a failure nothing more is written: a later block would leave a gap in what the reader
  // got.
  if (out_state == OutState::kFailed) return;
  if (!WriteOutNow(utf8)) {
    out_state = OutState::kFailed;
    RequestStop();
  }
}

}  // namespace

void WriteOut(std::string_view utf8) {
  std::string& pending = PendingOut();
  pending += utf8;
  if (pending.size() >= kOutBlock) FlushOut();
}

void FlushOut() {
  std::string& pending = PendingOut();
  // A path in bytes that are no UTF-8 (given so, or where a link leads) would make the output no
  // UTF-8 either. The check goes a block at a time: a line's bytes that form no character stay
  // within the line, as a line end breaks every sequence.
  if (pending.empty()) return;
  if (IsUtf8(pending)) {
    Write(pending);
  } else {
    Write(ShowableUtf8(pending));
  }
  pending.clear();
}

bool OutWritten() { return out_state == OutState::kWritten; }

}  // namespace tervane::cli

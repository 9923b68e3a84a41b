#include "console_progress.h"

#include "console.h"
#include "display_text.h"
#include "language.h"
#include "stop_request.h"

namespace tervane::cli {

void WriteLog(LogStream log, std::string_view utf8) {
  switch (log) {
    case LogStream::kOut:
      WriteOut(utf8);
      break;
    case LogStream::kErr:
      WriteErr(utf8);
      break;
    case LogStream::kNowhere:
      break;
  }
}

ConsoleProgress::~ConsoleProgress() {
  // A destructor may not throw; the exception that ends the run is the one to show.
  try {
    EndRun();
  } catch (...) {
  }
}

void ConsoleProgress::AddLogLine(std::string_view utf8_line) {
  EndRun();
  const std::string_view line = UpToNul(utf8_line);
  held_.clear();
  AppendFromEngine(UserLanguage(), line, held_);
  held_ += '\n';
  holding_ = true;
  // A step's line ("Поиск м замена...", a wait) is no failure's message, and a person should see
  // it while the step lasts. (Told from the line given: read back from held_ just written, the
  // bytes would wait for the writes to land.)
  if (line.ends_with("...")) EndRun();
}

void ConsoleProgress::EndRun(const RunOutcome& outcome) {
  if (outcome.kind == RunOutcome::Kind::kFailed && outcome.started && holding_ &&
      std::string_view(held_) == FromEngine(outcome.text) + "\n") {
    holding_ = false;
  }
  EndRun();
}

void ConsoleProgress::EndRun() {
  if (!holding_) return;
  // Let go first: a write that throws must not leave the line to be written again.
  holding_ = false;
  WriteLog(log_, held_);
}

void ConsoleProgress::StillWorking() {
  // The log written so far goes out at every block and before the swap, so that a standard output
  // that fails stops the run before its swap, whether the log is short or long.
  FlushOut();
  if (StopRequested()) throw RunStopped{};
}

}  // namespace tervane::cli

#include "console_progress.h"

#include "console.h"
#include "display_text.h"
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
  std::string line = std::string(UpToNul(utf8_line)) + "\n";
  // A step's line ("Поиск м замена...", a wait) is no failure's message, and a person should see
  // it while the step lasts.
  if (line.ends_with("...\n")) {
    WriteLog(log_, line);
  } else {
    held_ = std::move(line);
  }
}

void ConsoleProgress::EndRun(const RunOutcome& outcome) {
  if (outcome.kind == RunOutcome::Kind::kFailed && outcome.started && held_ &&
      *held_ == outcome.text + "\n") {
    held_.reset();
  }
  EndRun();
}

void ConsoleProgress::EndRun() {
  if (!held_) return;
  const std::string line = std::move(*held_);
  held_.reset();
  WriteLog(log_, line);
}

void ConsoleProgress::StillWorking() {
  if (StopRequested()) throw RunStopped{};
}

}  // namespace tervane::cli

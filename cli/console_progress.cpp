#include "console_progress.h"

#include "console.h"
#include "display_text.h"
#include "stop_request.h"

namespace tervane::cli {

void ConsoleProgress::AddLogLine(std::string_view utf8_line) {
  WriteOut(UpToNul(utf8_line));
  WriteOut("\n");
}

void ConsoleProgress::StillWorking() {
  if (StopRequested()) throw RunStopped{};
}

}  // namespace tervane::cli

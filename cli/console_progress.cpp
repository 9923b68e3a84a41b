#include "console_progress.h"

#include "console.h"
#include "display_text.h"
#include "stop_request.h"
#include "utf8.h"

namespace tervane::cli {

void ConsoleProgress::AddLogLine(std::string_view utf8_line) {
  const std::string_view line = UpToNul(utf8_line);
  // A path in bytes that are no UTF-8 (given so, or where a link leads) would make the output no
  // UTF-8 either.
  if (utf8_check_.IsUtf8(line)) {
    WriteOut(line);
  } else {
    WriteOut(ShowableUtf8(line));
  }
  WriteOut("\n");
}

void ConsoleProgress::StillWorking() {
  if (StopRequested()) throw RunStopped{};
}

}  // namespace tervane::cli

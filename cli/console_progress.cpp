#include "console_progress.h"

#include "console.h"
#include "stop_request.h"
#include "utf8.h"

namespace tervane::cli {

void ConsoleProgress::AddLogLine(std::string_view utf8_line) {
  // The window shows a line up to its first 0x00 byte.
  const std::string_view line = utf8_line.substr(0, utf8_line.find('\0'));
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

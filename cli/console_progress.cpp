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

void ConsoleProgress::AddLogLine(std::string_view utf8_line) {
  WriteLog(log_, std::string(UpToNul(utf8_line)) + "\n");
}

void ConsoleProgress::StillWorking() {
  if (StopRequested()) throw RunStopped{};
}

}  // namespace tervane::cli

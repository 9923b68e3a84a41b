#include "console_window.h"

#include "console.h"
#include "display_text.h"
#include "stop_request.h"
#include "utf8.h"

namespace tervane::cli {

ConsoleWindow::ConsoleWindow(std::string path, std::string key_name, std::string threshold,
                             std::string replacement)
    : path_(std::move(path)),
      key_name_(std::move(key_name)),
      threshold_(std::move(threshold)),
      replacement_(std::move(replacement)) {}

void ConsoleWindow::AddLogLine(std::string_view utf8_line) {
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

void ConsoleWindow::StillWorking() {
  if (StopRequested()) throw RunStopped{};
}

void ConsoleWindow::ShowMessage(std::string_view utf8_text, std::string_view) {
  failed_ = true;
  ShowError(utf8_text);
}

void ConsoleWindow::ShowError(std::string_view utf8_text) {
  WriteErr("tervane-line-changer-cli: " + ShowableUtf8(path_) + ": " + ShowableUtf8(utf8_text) +
           "\n");
}

std::string ConsoleWindow::TotalLine() const { return "Всего изменено: " + total_ + "\n"; }

}  // namespace tervane::cli

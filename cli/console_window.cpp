#include "console_window.h"

#include "console.h"
#include "stop_request.h"

namespace tervane::cli {

ConsoleWindow::ConsoleWindow(std::string key_name, std::string threshold, std::string replacement)
    : key_name_(std::move(key_name)),
      threshold_(std::move(threshold)),
      replacement_(std::move(replacement)) {}

void ConsoleWindow::AddLogLine(std::string_view utf8_line) {
  // The window shows a line up to its first 0x00 byte.
  WriteOut(utf8_line.substr(0, utf8_line.find('\0')));
  WriteOut("\n");
}

void ConsoleWindow::StillWorking() {
  if (StopRequested()) throw RunStopped{};
}

void ConsoleWindow::ShowMessage(std::string_view utf8_text, std::string_view) {
  failed_ = true;
  std::string line(utf8_text);
  line += '\n';
  WriteErr(line);
}

std::string ConsoleWindow::TotalLine() const { return "Всего изменено: " + total_ + "\n"; }

}  // namespace tervane::cli

// The run's window on a console: the settings come from the command line, log lines go to
// standard output as they come, message-box texts to standard error, and the count is kept for
// the closing total line.
#pragma once

#include <string>

#include "run_window.h"
#include "utf8.h"

namespace tervane::cli {

class ConsoleWindow final : public RunWindow {
 public:
  // The path as given, which error lines name, and the three settings, as bytes in the data
  // file's code page.
  ConsoleWindow(std::string path, std::string key_name, std::string threshold,
                std::string replacement);

  std::string KeyNameText() override { return key_name_; }
  std::string ThresholdText() override { return threshold_; }
  std::string ReplacementText() override { return replacement_; }
  void AddLogLine(std::string_view utf8_line) override;
  void SetTotal(std::string_view text) override { total_ = text; }
  void RestoreTotal() override { total_ = total_at_start_; }
  // Throws RunStopped once a stop was requested.
  void StillWorking() override;
  // A console has no controls to enable.
  void EnableRunControls() override {}
  void ShowMessage(std::string_view utf8_text, std::string_view utf8_caption) override;
  // Writes an error about the file to standard error, as a tool's error line: the program's name,
  // the file, the text.
  void ShowError(std::string_view utf8_text);

  // The closing line, "Всего изменено: N", with its line end.
  std::string TotalLine() const;
  // Whether the run reported a failure (it shows a message box only for those).
  bool failed() const { return failed_; }

 private:
  std::string path_;
  std::string key_name_;
  std::string threshold_;
  std::string replacement_;
  // A console starts with a count of 0, as the window does.
  const std::string total_at_start_ = "0";
  std::string total_ = total_at_start_;
  bool failed_ = false;
  Utf8LineCheck utf8_check_;
};

}  // namespace tervane::cli

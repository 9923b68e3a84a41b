// The window operations a rewrite run uses. The window implements them; tests use a recording fake.
#pragma once

#include <string>
#include <string_view>

namespace tervane {

// Texts that come from the fields are bytes in the data file's code page; texts that are shown
// (log lines, message boxes) are UTF-8.
class RunWindow {
 public:
  virtual ~RunWindow() = default;

  // The text of ChLineOn (the key name), as bytes in the data file's code page.
  virtual std::string KeyNameText() = 0;
  // The text of ChLineFrom (the threshold), as bytes in the data file's code page.
  virtual std::string ThresholdText() = 0;
  // The text of ChLineTo (the replacement), as bytes in the data file's code page.
  virtual std::string ReplacementText() = 0;

  // Appends one UTF-8 line at the end of ProgressInfo. The window may batch what it shows, as long
  // as every line appears, in order, by the time the run returns.
  virtual void AddLogLine(std::string_view utf8_line) = 0;
  // Sets the caption of TotalCh and lets the person see it while the run goes on.
  virtual void SetTotal(std::string_view text) = 0;
  // Called at every block the run reads (about every megabyte), so that the window can show it is
  // alive through long stretches that log nothing.
  virtual void StillWorking() = 0;
  // The run ends with the file unchanged, so the replacements it counted were never written:
  // TotalCh shows again what it showed before the run.
  virtual void RestoreTotal() = 0;
  // Enables the six run controls in the order FilePath, StartB, QuitB, ChLineOn, ChLineFrom,
  // ChLineTo.
  virtual void EnableRunControls() = 0;
  // A system message box with no owner window, one OK button and no icon; returns when dismissed.
  virtual void ShowMessage(std::string_view utf8_text, std::string_view utf8_caption) = 0;
};

}  // namespace tervane

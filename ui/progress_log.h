// The progress log box. A run's lines are gathered and appended in batches: an edit control
// re-measures and redraws its text on every append, so one append per line makes a long run crawl.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tervane {

class ProgressLog {
 public:
  // Lifts the box's text limit, so that a long log is never cut.
  void Attach(HWND edit);

  // Queues one UTF-8 line; it shows at the next Flush. A 0x00 ends the line.
  void Add(std::string_view utf8_line);

  // Appends the queued lines after the box's last line, also when a person has typed into it, and
  // scrolls to them. Does nothing when nothing is queued.
  void Flush();

 private:
  bool EndsWithLineBreak() const;

  HWND edit_ = nullptr;
  std::wstring pending_;
};

}  // namespace tervane

// The progress log box. A run's lines are gathered and appended in batches: an edit control
// re-measures and redraws its text on every append, so one append per line makes a long run crawl.
// A batch is bounded, though, since one append of a very long batch can hold the window's thread
// for seconds.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tervane {

class ProgressLog {
 public:
  // Lifts the box's text limit, so that a long log is never cut.
  void Attach(HWND edit);

  // Queues one UTF-8 line; it shows once a ShowQueued call reaches it. A 0x00 ends the line.
  void Add(std::string_view utf8_line);

  // Appends up to max_lines of the queued lines after the box's last line, also when a person has
  // typed into it, and scrolls to them. Returns whether queued lines remain.
  bool ShowQueued(std::size_t max_lines);

  // How many lines were added, and how many of them are shown, since the program started.
  std::uint64_t added() const { return added_; }
  std::uint64_t shown() const { return shown_; }

 private:
  bool EndsWithLineBreak() const;

  HWND edit_ = nullptr;
  std::wstring queued_;  // lines not yet shown, from queued_start_ on, each ending in CR LF
  std::size_t queued_start_ = 0;
  std::uint64_t added_ = 0;
  std::uint64_t shown_ = 0;
};

}  // namespace tervane

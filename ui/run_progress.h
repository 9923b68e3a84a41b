// The window's side of a run while it goes on: the sink of its progress. The run holds the window's
// thread, so nothing is drawn unless asked: log lines and the count are gathered and shown together
// every kFlushIntervalMs, often enough that both visibly grow, seldom enough that drawing costs
// little. Each flush also looks at the window's queue, so that the system does not take the window
// for one that has stopped responding: paint goes through, input is dropped (the window takes none
// until the run ends, and none may reach a control after it either), posted messages wait.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "progress_log.h"
#include "progress_sink.h"

namespace tervane {

class RunProgress final : public ProgressSink {
 public:
  static constexpr std::uint64_t kFlushIntervalMs = 50;
  // How long one append of log lines should take. The thread looks at its queue only between
  // appends, so they must stay well short of the system's 5 s; but the edit control re-measures
  // its whole text on every append, so many small ones cost more in all than a few large ones.
  static constexpr std::uint64_t kAppendTargetMs = 500;
  static constexpr std::size_t kMinLinesPerAppend = 1000;
  static constexpr std::size_t kMaxLinesPerAppend = 200000;

  // Shows the run's progress in log (ProgressInfo) and total (TotalCh) of window.
  void Attach(HWND window, HWND log, HWND total);

  // A run starts: remembers what TotalCh shows, for RestoreTotal, and shows 0 in it.
  void Begin();
  // Has the run stop at its next safe point: its next StillWorking throws RunStopped. A run past
  // its last safe point ends its swap.
  void RequestStop() { stop_requested_ = true; }
  // Withdraws a stop request that the run has not yet met.
  void WithdrawStop() { stop_requested_ = false; }
  bool stop_requested() const { return stop_requested_; }
  // Whether the run is past its last safe point (see ProgressSink::SwapBegins).
  bool swap_begun() const { return swap_begun_; }
  void SwapBegins() override { swap_begun_ = true; }
  // Queues one UTF-8 log line (a 0x00 ends it); shows what is queued when it is time.
  void AddLogLine(std::string_view utf8_line) override;
  // Queues the count's text for TotalCh, to show with the log line queued last; shows what is
  // queued when it is time.
  void SetTotal(std::string_view utf8_text) override;
  // The run goes on without a new line: shows what is queued, and looks at the queue, when it is
  // time; throws RunStopped where a stop was requested, before or while it looked (a log-off
  // arrives as a message taken there, and the run may be at its last safe point).
  void StillWorking() override {
    if (stop_requested_) throw RunStopped{};
    FlushIfDue();
    if (stop_requested_) throw RunStopped{};
  }
  // Puts back what TotalCh showed when the run began, at once.
  void RestoreTotal();
  // Shows every queued line and the count, and has the window draw them now.
  void Flush();

 private:
  // A count to show once the log shows the line it came with.
  struct QueuedTotal {
    std::uint64_t after_lines;
    std::wstring text;
  };

  void FlushIfDue();
  void ShowTotalUpTo(std::uint64_t shown_lines);
  void AdjustAppendSize(std::uint64_t lines, std::uint64_t took_ms);

  HWND window_ = nullptr;
  HWND total_ = nullptr;
  ProgressLog log_;
  std::deque<QueuedTotal> totals_;
  std::wstring total_before_run_;
  std::uint64_t last_flush_ms_ = 0;
  std::size_t lines_per_append_ = 10000;  // learnt from the appends so far
  bool stop_requested_ = false;
  bool swap_begun_ = false;
};

}  // namespace tervane

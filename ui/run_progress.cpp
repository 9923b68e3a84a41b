#include "run_progress.h"

#include <algorithm>

#include "handles_win.h"
#include "shell_handles_win.h"
#include "wide_text.h"

namespace tervane {

namespace {

// Looks at the window thread's queue, which is what the system watches to tell a live window from
// a hung one. Input is dropped; posted drops are finished unread; paint goes through; other posted
// messages (a close command among them) wait for the run's end. Messages that other programs
// send are handled here too, as every PeekMessage does: the window itself ignores those that
// would disturb the run (a second Start, a drop, a close).
void LookAtQueue() {
  MSG message{};
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT)) {
  }
  while (::PeekMessageW(&message, nullptr, WM_DROPFILES, WM_DROPFILES,
                        PM_REMOVE | PM_QS_POSTMESSAGE)) {
    const UniqueDrop dropped(reinterpret_cast<HDROP>(message.wParam));
  }
  while (::PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_QS_PAINT)) {
    ::DispatchMessageW(&message);
  }
}

}  // namespace

void RunProgress::Attach(HWND window, HWND log, HWND total) {
  window_ = window;
  total_ = total;
  log_.Attach(log);
}

void RunProgress::Begin() {
  total_before_run_ = WindowText(total_);
  totals_.clear();
  // The count is this run's from its start: a run that replaces nothing shows 0.
  ::SetWindowTextW(total_, L"0");
  stop_requested_ = false;
  swap_begun_ = false;
  last_flush_ms_ = ::GetTickCount64();
}

void RunProgress::AddLogLine(std::string_view utf8_line) {
  log_.Add(utf8_line);
  FlushIfDue();
}

void RunProgress::SetTotal(std::string_view utf8_text) {
  const std::uint64_t after_lines = log_.added();
  // One count per append is all that can show; a newer one within the same append replaces it.
  if (!totals_.empty() &&
      totals_.back().after_lines / kMinLinesPerAppend == after_lines / kMinLinesPerAppend) {
    totals_.back() = {after_lines, Utf8ToWide(utf8_text)};
  } else {
    totals_.push_back({after_lines, Utf8ToWide(utf8_text)});
  }
  FlushIfDue();
}

void RunProgress::RestoreTotal() {
  totals_.clear();
  totals_.push_back({log_.added(), total_before_run_});
  Flush();
}

void RunProgress::FlushIfDue() {
  if (::GetTickCount64() - last_flush_ms_ >= kFlushIntervalMs) Flush();
}

void RunProgress::ShowTotalUpTo(std::uint64_t shown_lines) {
  const std::wstring* latest = nullptr;
  std::wstring text;
  while (!totals_.empty() && totals_.front().after_lines <= shown_lines) {
    text = std::move(totals_.front().text);
    latest = &text;
    totals_.pop_front();
  }
  if (latest) ::SetWindowTextW(total_, latest->c_str());
}

void RunProgress::AdjustAppendSize(std::uint64_t lines, std::uint64_t took_ms) {
  // A short append of a short batch tells nothing about how many lines would fit.
  if (lines < lines_per_append_ && took_ms < kAppendTargetMs) return;
  const std::uint64_t fitting = lines * kAppendTargetMs / std::max<std::uint64_t>(took_ms, 1);
  lines_per_append_ = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(fitting, kMinLinesPerAppend, kMaxLinesPerAppend));
}

void RunProgress::Flush() {
  bool more = true;
  while (more) {
    const std::uint64_t shown_before = log_.shown();
    const std::uint64_t started_ms = ::GetTickCount64();
    more = log_.ShowQueued(lines_per_append_);
    AdjustAppendSize(log_.shown() - shown_before, ::GetTickCount64() - started_ms);
    ShowTotalUpTo(log_.shown());
    ::UpdateWindow(window_);
    LookAtQueue();
  }
  last_flush_ms_ = ::GetTickCount64();
}

}  // namespace tervane

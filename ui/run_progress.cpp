#include "run_progress.h"

#include "wide_text.h"

namespace tervane {

void RunProgress::Attach(HWND window, HWND log, HWND total) {
  window_ = window;
  total_ = total;
  log_.Attach(log);
}

void RunProgress::Begin() {
  total_before_run_ = WindowText(total_);
  pending_total_.reset();
  last_flush_ms_ = ::GetTickCount64();
}

void RunProgress::AddLine(std::string_view utf8_line) {
  log_.Add(utf8_line);
  FlushIfDue();
}

void RunProgress::SetTotal(std::string_view utf8_text) {
  pending_total_ = Utf8ToWide(utf8_text);
  FlushIfDue();
}

void RunProgress::RestoreTotal() {
  pending_total_ = total_before_run_;
  Flush();
}

void RunProgress::FlushIfDue() {
  if (::GetTickCount64() - last_flush_ms_ >= kFlushIntervalMs) Flush();
}

void RunProgress::Flush() {
  log_.Flush();
  if (pending_total_) {
    ::SetWindowTextW(total_, pending_total_->c_str());
    pending_total_.reset();
  }
  ::UpdateWindow(window_);
  last_flush_ms_ = ::GetTickCount64();
}

}  // namespace tervane

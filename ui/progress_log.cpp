#include "progress_log.h"

#include "display_text.h"
#include "wide_text.h"

namespace tervane {

void ProgressLog::Attach(HWND edit) {
  edit_ = edit;
  ::SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
}

void ProgressLog::Add(std::string_view utf8_line) {
  AppendUtf8AsWide(UpToNul(utf8_line), queued_);
  queued_ += L"\r\n";
  ++added_;
}

bool ProgressLog::EndsWithLineBreak() const {
  // The last line of the box is empty exactly when its text ends with a line break; a wrapped
  // line's continuation is never empty.
  const LRESULT last_line = ::SendMessageW(edit_, EM_GETLINECOUNT, 0, 0) - 1;
  const LRESULT start = ::SendMessageW(edit_, EM_LINEINDEX, static_cast<WPARAM>(last_line), 0);
  return ::SendMessageW(edit_, EM_LINELENGTH, static_cast<WPARAM>(start), 0) == 0;
}

bool ProgressLog::ShowQueued(std::size_t max_lines) {
  std::size_t end = queued_start_;
  std::size_t lines = 0;
  while (lines < max_lines && end < queued_.size()) {
    end = queued_.find(L"\r\n", end) + 2;  // every queued line ends with one
    ++lines;
  }
  if (lines == 0) return false;

  std::wstring batch;
  const int length = ::GetWindowTextLengthW(edit_);
  if (length > 0 && !EndsWithLineBreak()) batch = L"\r\n";
  batch.append(queued_, queued_start_, end - queued_start_);
  ::SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(length), length);
  ::SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(batch.c_str()));
  ::SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  shown_ += lines;
  if (end < queued_.size()) {
    queued_start_ = end;
    return true;
  }
  queued_.clear();
  queued_start_ = 0;
  return false;
}

}  // namespace tervane

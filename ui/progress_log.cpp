#include "progress_log.h"

#include "wide_text.h"

namespace tervane {

void ProgressLog::Attach(HWND edit) {
  edit_ = edit;
  ::SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
}

void ProgressLog::Add(std::string_view utf8_line) {
  AppendUtf8AsWide(utf8_line.substr(0, utf8_line.find('\0')), pending_);
  pending_ += L"\r\n";
}

bool ProgressLog::EndsWithLineBreak() const {
  // The last line of the box is empty exactly when its text ends with a line break; a wrapped
  // line's continuation is never empty.
  const LRESULT last_line = ::SendMessageW(edit_, EM_GETLINECOUNT, 0, 0) - 1;
  const LRESULT start = ::SendMessageW(edit_, EM_LINEINDEX, last_line, 0);
  return ::SendMessageW(edit_, EM_LINELENGTH, start, 0) == 0;
}

void ProgressLog::Flush() {
  if (pending_.empty()) return;
  const int length = ::GetWindowTextLengthW(edit_);
  if (length > 0 && !EndsWithLineBreak()) pending_.insert(0, L"\r\n");
  ::SendMessageW(edit_, EM_SETSEL, length, length);
  ::SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pending_.c_str()));
  ::SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  pending_.clear();
}

}  // namespace tervane

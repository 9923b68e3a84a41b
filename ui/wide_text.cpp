#include "wide_text.h"

namespace tervane {

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)), L'\0');
  // GetWindowTextLength may overstate; the copy says how much there really is.
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()) + 1)));
  return text;
}

}  // namespace tervane

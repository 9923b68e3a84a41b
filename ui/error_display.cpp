#include "error_display.h"

#include <windows.h>

#include "wide_text.h"

namespace tervane {

std::wstring ErrorDisplayText(std::string_view utf8_message) {
  std::wstring text = Utf8ToWide(utf8_message);
  if (!text.empty() && text.back() > L'.') text += L'.';
  return text;
}

void ShowDefaultError(const std::exception& error) {
  ::MessageBoxW(nullptr, ErrorDisplayText(error.what()).c_str(), kApplicationTitle,
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace tervane

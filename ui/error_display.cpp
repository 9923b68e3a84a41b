#include "error_display.h"

#include <windows.h>

#include <exception>

#include "wide_text.h"

namespace tervane {

std::wstring ErrorDisplayText(std::string_view utf8_message) {
  std::wstring text = Utf8ToWide(utf8_message);
  if (!text.empty() && text.back() > L'.') text += L'.';
  return text;
}

namespace {

std::string CurrentErrorMessage() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return kUnknownErrorMessage;
  }
}

}  // namespace

void ShowCurrentError() {
  ::MessageBoxW(nullptr, ErrorDisplayText(CurrentErrorMessage()).c_str(), kApplicationTitle,
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace tervane

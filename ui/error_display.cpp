/*
 * Shows errors in a message box without an owner window, so that a failure to create the main
 * window can be shown too.
 */
#include "error_display.h"

#include <windows.h>

#include <exception>

#include "error_text.h"
#include "wide_text.h"
#include "window_texts.h"

namespace tervane {

namespace {

// The bare throw needs an exception being handled; without one it ends the program through
// std::terminate.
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

void ShowError(std::string_view utf8_message) {
  ::MessageBoxW(nullptr, Utf8ToWide(ErrorDisplayText(utf8_message)).c_str(), kApplicationTitle,
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void ShowCurrentError() { ShowError(CurrentErrorMessage()); }

}  // namespace tervane

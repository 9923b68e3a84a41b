// Conversions between the window's UTF-16 texts and the byte strings the engine takes and gives.
// None of them fails: characters that do not map become U+FFFD, or "?" in the ANSI code page.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "utf16_win.h"  // UTF-8 for the engine's log lines, messages and the path

namespace tervane {

// UTF-16 to bytes of the system's ANSI code page (the data file's code page).
std::string WideToAnsi(std::wstring_view wide);

// The whole text of a window or control.
std::wstring WindowText(HWND window);

}  // namespace tervane

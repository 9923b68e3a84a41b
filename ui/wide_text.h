// Conversions between the window's UTF-16 texts and the byte strings the engine takes and gives.
// None of them fails: characters that do not map become U+FFFD, or "?" in the ANSI code page.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tervane {

// UTF-8 (the engine's log lines and messages) to UTF-16.
std::wstring Utf8ToWide(std::string_view utf8);

// Appends UTF-8 as UTF-16 to out.
void AppendUtf8AsWide(std::string_view utf8, std::wstring& out);

// UTF-16 to UTF-8 (the path the engine opens with the W functions).
std::string WideToUtf8(std::wstring_view wide);

// UTF-16 to bytes of the system's ANSI code page (the data file's code page).
std::string WideToAnsi(std::wstring_view wide);

// The whole text of a window or control.
std::wstring WindowText(HWND window);

}  // namespace tervane

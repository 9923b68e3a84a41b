// The window's texts: its UTF-16 controls' text, and the conversions to and from the byte strings
// the engine takes and gives (utf16_win.h).
#pragma once

#include <windows.h>

#include <string>

#include "utf16_win.h"  // UTF-8 for the engine's log lines, messages and the path

namespace tervane {

// The whole text of a window or control.
std::wstring WindowText(HWND window);

}  // namespace tervane

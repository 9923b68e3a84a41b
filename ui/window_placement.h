// Puts the main window's controls where the layout says, in the window's font at a given dpi.
#pragma once

#include <windows.h>

#include <array>

#include "handles_win.h"
#include "layout.h"

namespace tervane {

// Gives every control of items (in the layout's order) the window's font for dpi, places them by
// the layout and sizes window, whose style is window_style, to the layout's client size. Returns
// the font, which the caller keeps for as long as the controls use it. Throws std::system_error
// when no font can be created; the controls then keep the font and places they had.
UniqueFont FitWindowToDpi(HWND window, DWORD window_style,
                          const std::array<HWND, kLayoutItemCount>& items, UINT dpi);

}  // namespace tervane

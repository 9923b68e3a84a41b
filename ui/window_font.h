// The main window's font: "MS Sans Serif" 8 pt at the screen's dots per inch.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "handles_win.h"

namespace tervane {

struct WindowFont {
  UniqueFont font;
  int text_height = 0;         // at the requested dpi
  int design_text_height = 0;  // the height the layout's pixel sizes are given for
};

// Creates the window's font for dpi. "MS Sans Serif" is a bitmap face made for one code page; on a
// system where it cannot show every character of the captions (the Russian ones on a western
// system), the first face that can is taken instead. Throws std::system_error when no font can be
// created.
WindowFont CreateWindowFont(UINT dpi, const std::vector<std::wstring>& captions);

}  // namespace tervane

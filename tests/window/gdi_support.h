// What the tests need of GDI beyond the window's own font code (window_font.h): the window's font
// as a newly started program sees it, and the pixels a control shows on the screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tervane::window_test {

// The window's font as a program started now sees it: Wine picks a face's bitmap sizes by the
// screen's dpi when a program starts, so a changed dpi is only seen by programs started after it.
struct WindowFontMetrics {
  int text_height = 0;
  std::vector<int> widths;  // of each text asked for
};
// Measures in a fresh copy of this test program; throws std::runtime_error when it cannot.
WindowFontMetrics MeasureWindowFontInNewProcess(const std::vector<std::wstring>& texts);
// In that copy: prints the measurement its command line asks for and returns true; returns false
// when the command line asks for none.
bool ServeWindowFontMeasurement();

// The pixels of a window as they are on the screen now, row by row.
std::vector<std::uint32_t> ScreenPixels(HWND window);
// The same, once two reads a little apart agree, so that a pending repaint has landed.
std::vector<std::uint32_t> SettledScreenPixels(HWND window);

}  // namespace tervane::window_test

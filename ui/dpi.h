// The window's dots per inch on every Windows from 7 SP1 on. The per-window functions came with
// Windows 10 1607, so they are looked up when the program runs; where they are missing the
// program draws at the screen's dpi, as the system then expects of it.
#pragma once

#include <windows.h>

namespace tervane {

// The dpi window is drawn at: its own where the system tells it, else the screen's. Never fails;
// 96 when even the screen gives none.
UINT DpiOfWindow(HWND window);

// Grows client, a client rectangle, into the window rectangle of a window with these styles at
// dpi. Before Windows 10 1607 the frame is measured at the screen's dpi. Returns false when the
// system refuses; GetLastError says why.
bool ClientToWindowRect(RECT& client, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace tervane

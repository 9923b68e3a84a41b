// Owners of the Win32 handles the window keeps: its own window, its font and a measuring DC.
#pragma once

#include <windows.h>

#include "unique_any.h"

namespace tervane {

struct WindowTraits {
  using Type = HWND;
  static Type Empty() { return nullptr; }
  static void Close(Type window) { ::DestroyWindow(window); }
};
using UniqueWindow = UniqueAny<WindowTraits>;

struct FontTraits {
  using Type = HFONT;
  static Type Empty() { return nullptr; }
  static void Close(Type font) { ::DeleteObject(font); }
};
using UniqueFont = UniqueAny<FontTraits>;

struct MemoryDcTraits {
  using Type = HDC;
  static Type Empty() { return nullptr; }
  static void Close(Type dc) { ::DeleteDC(dc); }
};
using UniqueMemoryDc = UniqueAny<MemoryDcTraits>;

}  // namespace tervane

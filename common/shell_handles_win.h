// Owners of the shell's handles (shellapi.h), which only the window takes.
#pragma once

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "unique_any.h"

namespace tervane {

// The files dropped on a window, as WM_DROPFILES hands them over; the receiver must finish them.
struct DropTraits {
  using Type = HDROP;
  static Type Empty() { return nullptr; }
  static void Close(Type drop) { ::DragFinish(drop); }
};
using UniqueDrop = UniqueAny<DropTraits>;

}  // namespace tervane

// Owners of the Win32 handles the program, its tests and its benchmarks keep, each saying what its
// empty value is (INVALID_HANDLE_VALUE for files and searches, null for the rest); and the one
// way to turn a failed Win32 call into an exception.
#pragma once

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <system_error>

#include "unique_any.h"

namespace tervane {

// A file opened with CreateFileW.
struct FileTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type file) { ::CloseHandle(file); }
};
using UniqueFile = UniqueAny<FileTraits>;

// A search of FindFirstFileW.
struct FindTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type search) { ::FindClose(search); }
};
using UniqueFind = UniqueAny<FindTraits>;

// A kernel object whose empty value is null: a process, a thread, an event.
struct HandleTraits {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Close(Type handle) { ::CloseHandle(handle); }
};
using UniqueHandle = UniqueAny<HandleTraits>;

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

struct BitmapTraits {
  using Type = HBITMAP;
  static Type Empty() { return nullptr; }
  static void Close(Type bitmap) { ::DeleteObject(bitmap); }
};
using UniqueBitmap = UniqueAny<BitmapTraits>;

struct MemoryDcTraits {
  using Type = HDC;
  static Type Empty() { return nullptr; }
  static void Close(Type dc) { ::DeleteDC(dc); }
};
using UniqueMemoryDc = UniqueAny<MemoryDcTraits>;

// The screen's DC of GetDC(nullptr).
struct ScreenDcTraits {
  using Type = HDC;
  static Type Empty() { return nullptr; }
  static void Close(Type dc) { ::ReleaseDC(nullptr, dc); }
};
using UniqueScreenDc = UniqueAny<ScreenDcTraits>;

struct ModuleTraits {
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static void Close(Type module) { ::FreeLibrary(module); }
};
using UniqueModule = UniqueAny<ModuleTraits>;

// The files dropped on a window, as WM_DROPFILES hands them over; the receiver must finish them.
struct DropTraits {
  using Type = HDROP;
  static Type Empty() { return nullptr; }
  static void Close(Type drop) { ::DragFinish(drop); }
};
using UniqueDrop = UniqueAny<DropTraits>;

// Memory the system allocated with LocalAlloc for the caller (FormatMessageW, CommandLineToArgvW).
template <typename Pointer>
struct LocalTraits {
  using Type = Pointer;
  static Type Empty() { return nullptr; }
  static void Close(Type memory) { ::LocalFree(memory); }
};
template <typename Pointer>
using UniqueLocal = UniqueAny<LocalTraits<Pointer>>;

// Throws std::system_error for a Win32 error code saved right after the failing call.
[[noreturn]] inline void ThrowSystemError(DWORD error, const char* what) {
  throw std::system_error(static_cast<int>(error), std::system_category(), what);
}

}  // namespace tervane

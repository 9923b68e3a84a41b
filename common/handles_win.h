// Owners of the Win32 handles the program, its tests and its benchmarks keep, each saying what its
// empty value is (INVALID_HANDLE_VALUE for files and searches, null for the rest); the system's
// text for a Win32 error, and the one way to turn a failed Win32 call into an exception. The
// shell's handles are in shell_handles_win.h, so that the engine needs no shell header.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "unique_any.h"
#include "utf16_win.h"

namespace tervane {

// A file opened with CreateFileW.
struct FileTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type file) { ::CloseHandle(file); }
};
using UniqueFile = UniqueAny<FileTraits>;

// A search of FindFirstFileExW.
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

// Memory the system allocated with LocalAlloc for the caller (FormatMessageW, CommandLineToArgvW).
template <typename Pointer>
struct LocalTraits {
  using Type = Pointer;
  static Type Empty() { return nullptr; }
  static void Close(Type memory) { ::LocalFree(memory); }
};
template <typename Pointer>
using UniqueLocal = UniqueAny<LocalTraits<Pointer>>;

// The system's text for a Win32 error code, in UTF-8 and without the full stop and line break it
// ends with; "error N" when the system has none.
inline std::string SystemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const UniqueLocal<wchar_t*> owned(text);
  std::wstring message = length ? std::wstring(text, length) : L"error " + std::to_wstring(error);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return WideToUtf8(message);
}

// A failed Win32 call: code() is its error, what() the call and the system's text for the error,
// in UTF-8 as every text of the program. (std::system_error's own text is in the ANSI code page,
// which the window, reading UTF-8, would show as replacement characters.)
class Win32Error : public std::system_error {
 public:
  Win32Error(DWORD error, const char* what)
      : std::system_error(static_cast<int>(error), std::system_category()),
        text_(std::string(what) + ": " + SystemErrorText(error)) {}
  const char* what() const noexcept override { return text_.what(); }

 private:
  std::runtime_error text_;  // copied without throwing, as an exception must be
};

// Throws Win32Error, a std::system_error, for a Win32 error code saved right after the failing
// call.
[[noreturn]] inline void ThrowSystemError(DWORD error, const char* what) {
  throw Win32Error(error, what);
}

}  // namespace tervane

// UTF-8 and UTF-16 on Windows.
#include "utf16_win.h"

#include <windows.h>

namespace tervane {

void AppendUtf8AsWide(std::string_view utf8, std::wstring& out) {
  // The system call rejects a length of 0, so empty input leaves out as it was.
  if (utf8.empty()) return;
  const int utf8_size = static_cast<int>(utf8.size());
  // Without a buffer the call only counts UTF-16 units, and the explicit length keeps a terminator
  // out of the count: "é", two bytes, gives 1.
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8_size, nullptr, 0);
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(size));
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8_size, out.data() + start, size);
}

std::wstring Utf8ToWide(std::string_view utf8) {
  std::wstring wide;
  AppendUtf8AsWide(utf8, wide);
  return wide;
}

std::string WideToCodePage(std::wstring_view wide, unsigned code_page) {
  if (wide.empty()) return {};
  const int wide_size = static_cast<int>(wide.size());
  // With null as the last two arguments, a character the code page lacks silently becomes a
  // similar one or the default.
  const int size =
      ::WideCharToMultiByte(code_page, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(code_page, 0, wide.data(), wide_size, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::string WideToUtf8(std::wstring_view wide) { return WideToCodePage(wide, CP_UTF8); }

}  // namespace tervane

// On Windows the data file's code page is the system's ANSI code page, as in the window.
#include <windows.h>

#include "data_bytes.h"
#include "utf16_win.h"

namespace tervane::cli {

namespace {

// Converts wide to the ANSI code page; false when a character had to become the default one.
bool ToAnsi(std::wstring_view wide, std::string& bytes) {
  bytes.clear();
  if (wide.empty()) return true;
  const int size = static_cast<int>(wide.size());
  // Best-fit mapping would turn characters into look-alikes (ä into a): refused too.
  const DWORD flags = ::GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* const used_default_out = ::GetACP() == CP_UTF8 ? nullptr : &used_default;
  const int length =
      ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(length));
  ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, bytes.data(), length, nullptr,
                        used_default_out);
  return !used_default;
}

}  // namespace

bool ToDataBytes(std::string_view utf8, std::string& bytes, std::string& unmappable) {
  const std::wstring wide = Utf8ToWide(utf8);
  if (ToAnsi(wide, bytes)) return true;
  // Find the first character that did not map, a surrogate pair counting as one.
  std::string ignored;
  for (std::size_t i = 0; i < wide.size();) {
    const bool pair =
        IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
    const std::wstring_view character(wide.data() + i, pair ? 2 : 1);
    if (!ToAnsi(character, ignored)) {
      unmappable = WideToUtf8(character);
      return false;
    }
    i += character.size();
  }
  return false;
}

std::string DataCodePageName() { return std::to_string(::GetACP()); }

}  // namespace tervane::cli

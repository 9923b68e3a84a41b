// Conversions between UTF-16, the text of the W functions, and bytes of a code page: UTF-8, the
// engine's text, or the system's ANSI code page, the save's. The one place the program, the
// command line, their tests and the benchmarks convert text on Windows.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tervane {

// What a conversion to a code page does with a character that has no byte of its own there.
enum class Unmappable {
  kReplace,  // it becomes a look-alike (ä as a) or the code page's default character ("?")
  kRefuse,   // the conversion fails: a look-alike would change the text as silently
};

// Appends bytes of code_page (CP_ACP, CP_UTF8, ...) to out as UTF-16. Never fails: bytes that do
// not map become U+FFFD.
inline void AppendCodePageAsWide(std::string_view bytes, UINT code_page, std::wstring& out) {
  if (bytes.empty()) return;
  const int bytes_size = static_cast<int>(bytes.size());
  const int size = ::MultiByteToWideChar(code_page, 0, bytes.data(), bytes_size, nullptr, 0);
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(size));
  ::MultiByteToWideChar(code_page, 0, bytes.data(), bytes_size, out.data() + start, size);
}

// Appends UTF-8 to out as UTF-16; ill-formed UTF-8 becomes U+FFFD.
inline void AppendUtf8AsWide(std::string_view utf8, std::wstring& out) {
  AppendCodePageAsWide(utf8, CP_UTF8, out);
}

// UTF-8 to UTF-16; ill-formed UTF-8 becomes U+FFFD.
inline std::wstring Utf8ToWide(std::string_view utf8) {
  std::wstring wide;
  AppendUtf8AsWide(utf8, wide);
  return wide;
}

// Appends UTF-16 to out as bytes of code_page (CP_ACP, CP_UTF8, ...). With Unmappable::kRefuse it
// returns false when a character had no byte of its own (out then holds the replaced text); UTF-8
// has a byte sequence for every character and never refuses (a lone surrogate becomes U+FFFD).
[[nodiscard]] inline bool AppendWideAsCodePage(std::wstring_view wide, UINT code_page,
                                               Unmappable unmappable, std::string& out) {
  if (wide.empty()) return true;
  // UTF-8 takes neither the flag nor the question: WideCharToMultiByte fails when given them.
  const bool refuse = unmappable == Unmappable::kRefuse &&
                      (code_page == CP_ACP ? ::GetACP() : code_page) != CP_UTF8;
  const DWORD flags = refuse ? WC_NO_BEST_FIT_CHARS : 0;
  BOOL used_default = FALSE;
  const int wide_size = static_cast<int>(wide.size());
  const int size =
      ::WideCharToMultiByte(code_page, flags, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(size));
  ::WideCharToMultiByte(code_page, flags, wide.data(), wide_size, out.data() + start, size, nullptr,
                        refuse ? &used_default : nullptr);
  return !used_default;
}

// The first character of wide that has no byte of its own in code_page (a surrogate pair counting
// as one character); empty when every character has.
inline std::wstring_view FirstUnmappable(std::wstring_view wide, UINT code_page) {
  std::string ignored;
  for (std::size_t i = 0; i < wide.size();) {
    const bool pair =
        IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
    const std::wstring_view character = wide.substr(i, pair ? 2 : 1);
    ignored.clear();
    if (!AppendWideAsCodePage(character, code_page, Unmappable::kRefuse, ignored)) return character;
    i += character.size();
  }
  return {};
}

// UTF-16 to bytes of code_page, characters that do not map replaced.
inline std::string WideToCodePage(std::wstring_view wide, UINT code_page) {
  std::string bytes;
  // Replacing never fails.
  static_cast<void>(AppendWideAsCodePage(wide, code_page, Unmappable::kReplace, bytes));
  return bytes;
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
inline std::string WideToUtf8(std::wstring_view wide) { return WideToCodePage(wide, CP_UTF8); }

}  // namespace tervane

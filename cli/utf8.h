// Reading UTF-8 as the command line gets it: arguments on Linux are bytes, not always UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tervane::cli {

// The first character of a non-empty text: a well-formed UTF-8 sequence with its code point, or
// the bytes that form no character (an ill-formed sequence as far as it goes, at least one byte).
struct Utf8Char {
  std::size_t length = 0;
  char32_t code_point = 0;
  bool well_formed = false;
};

// Reads the first character of text, which must not be empty. Overlong forms, surrogates and
// code points above U+10FFFF are ill-formed.
Utf8Char FirstUtf8Char(std::string_view text);

// Whether the whole of text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// text with every byte that forms no character replaced by U+FFFD, so that it can be shown.
std::string ShowableUtf8(std::string_view text);

}  // namespace tervane::cli

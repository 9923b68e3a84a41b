// Splits one line of a save file into key and value, and upper-cases keys for comparison.
#pragma once

#include <string_view>

namespace tervane {

// The byte upper-cased: "a".."z" become "A".."Z"; every other byte stays as it is.
constexpr char UpCaseByte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Parses a line (without its break). Returns false when the line yields no key and is no empty
// line. key and value are set to views into line (or to the literal keys ";" and "[]"); key is
// empty when the line yields no key, and is never empty otherwise.
[[nodiscard]] bool ExtractLine(std::string_view line, std::string_view& key,
                               std::string_view& value);

// Whether text, with every byte "a".."z" upper-cased and every other byte as it is, equals upper.
[[nodiscard]] inline bool UpCaseEquals(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (UpCaseByte(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace tervane

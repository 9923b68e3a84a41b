// Integer conversions of the run: text to signed 32-bit integer and back.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tervane {

// The conversion error. what() is the UTF-8 message "'%s' is not a valid integer value".
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(std::string_view text);
  // The text that failed to convert, as data-file bytes (up to its first 0x00 byte).
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Converts decimal or hexadecimal ("$", "x", "X", "0x", "0X") text after leading spaces and an
// optional sign of a decimal number; a 0x00 byte ends the text. Throws EConvertError when invalid.
std::int32_t StrToInt(std::string_view text);

// Room for the decimal text of any 64-bit integer.
constexpr std::size_t kDecimalTextSize = 20;

// Writes the decimal text of value ("-" before a negative one) into buffer and returns a view of
// it. Never fails. Takes 64 bits, so that line numbers and counts of huge files never wrap.
std::string_view IntToStr(std::int64_t value, char (&buffer)[kDecimalTextSize]);

// The decimal text of value.
std::string IntToStr(std::int64_t value);

}  // namespace tervane

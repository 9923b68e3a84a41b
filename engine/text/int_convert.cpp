#include "int_convert.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "display_text.h"

namespace tervane {

namespace {

std::string ConvertMessage(std::string_view text) {
  std::string message = "'";
  AppendDisplayText(text, message);
  message += "' is not a valid integer value";
  return message;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

EConvertError::EConvertError(std::string_view text)
    : std::runtime_error(ConvertMessage(UpToNul(text))), text_(UpToNul(text)) {}

std::int32_t StrToInt(std::string_view text) {
  // Values of saves are mostly a few plain digits: those take the short way.
  if (!text.empty() && text.size() <= 9) {
    std::int32_t value = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      value = value * 10 + (text[i++] - '0');
    if (i == text.size()) return value;
  }
  const std::string_view s = UpToNul(text);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  bool signed_text = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    signed_text = true;
    ++i;
  }
  std::size_t hex_start = std::string_view::npos;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex_start = i + 1;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex_start = i + 2;
  }
  if (hex_start != std::string_view::npos) {
    if (signed_text || hex_start >= s.size()) throw EConvertError(text);
    std::uint32_t pattern = 0;
    int significant = 0;
    for (std::size_t j = hex_start; j < s.size(); ++j) {
      const int digit = HexDigit(s[j]);
      if (digit < 0) throw EConvertError(text);
      if (significant > 0 || digit != 0) ++significant;
      if (significant > 8) throw EConvertError(text);
      pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(pattern);
  }
  if (i >= s.size()) throw EConvertError(text);
  std::int64_t magnitude = 0;
  for (std::size_t j = i; j < s.size(); ++j) {
    if (s[j] < '0' || s[j] > '9') throw EConvertError(text);
    magnitude = magnitude * 10 + (s[j] - '0');
    if (magnitude > 2147483648LL) throw EConvertError(text);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > 2147483647LL) throw EConvertError(text);
  return static_cast<std::int32_t>(value);
}

std::string_view IntToStr(std::int64_t value, char (&buffer)[kDecimalTextSize]) {
  // Two digits at a time from the end of the buffer back: a run writes one number per logged
  // line, and this is several times quicker than std::to_chars here.
  static constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  char* const end = buffer + kDecimalTextSize;
  char* p = end;
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  while (magnitude >= 100) {
    p -= 2;
    std::memcpy(p, kPairs.data() + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    p -= 2;
    std::memcpy(p, kPairs.data() + 2 * magnitude, 2);
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--p = '-';
  return {p, static_cast<std::size_t>(end - p)};
}

std::string IntToStr(std::int64_t value) {
  char buffer[kDecimalTextSize];
  return std::string(IntToStr(value, buffer));
}

}  // namespace tervane

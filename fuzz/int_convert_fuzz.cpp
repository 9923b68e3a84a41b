// Fuzzes the integer conversions: StrToInt against a plain reference conversion, the streamed
// conversion of a text given in pieces against StrToInt, and IntToStr against the standard
// library's.
#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "int_convert.h"

using tervane::EConvertError;
using tervane::IntToStr;
using tervane::kShownTextSize;
using tervane::StreamedIntText;
using tervane::StrToInt;

namespace {

bool AllOf(std::string_view text, bool (*digit)(char)) {
  for (const char c : text) {
    if (!digit(c)) return false;
  }
  return !text.empty();
}
bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// The conversion as the program describes it, written the simplest way: text up to a 0x00 byte,
// leading spaces, then either an optional sign and decimal digits within the 32-bit range, or a
// hexadecimal prefix and at most eight significant digits, whose bit pattern is the value.
std::optional<std::int32_t> Reference(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  std::string_view hex;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    hex = text.substr(2);
  } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    hex = text.substr(1);
  } else {
    bool negative = false;
    if (text.starts_with('-') || text.starts_with('+')) {
      negative = text.front() == '-';
      text.remove_prefix(1);
    }
    if (!AllOf(text, IsDecimal)) return std::nullopt;
    const std::string_view digits = WithoutLeadingZeros(text);
    if (digits.size() > 10) return std::nullopt;
    std::int64_t magnitude = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  if (!AllOf(hex, IsHex)) return std::nullopt;
  const std::string_view digits = WithoutLeadingZeros(hex);
  if (digits.size() > 8) return std::nullopt;
  std::uint32_t pattern = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), pattern, 16);
  return static_cast<std::int32_t>(pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto number = input.ConsumeIntegral<std::int64_t>();
  const auto piece = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  // Runs of blanks and zeros long enough to be cut in the streamed conversion and in the message.
  const auto repeat = input.ConsumeIntegralInRange<std::size_t>(0, 600);
  std::string text = input.ConsumeRemainingBytesAsString();
  if (repeat > 0 && !text.empty()) text.insert(text.size() / 2, repeat, text[text.size() / 2]);

  const std::optional<std::int32_t> expected = Reference(text);
  std::string message;
  try {
    const std::int32_t value = StrToInt(text);
    FUZZ_CHECK(expected && *expected == value);
  } catch (const EConvertError& error) {
    FUZZ_CHECK(!expected);
    FUZZ_CHECK(error.text() == text.substr(0, text.find('\0')).substr(0, kShownTextSize));
    FUZZ_CHECK(std::string_view(error.what()).ends_with("' is not a valid integer value"));
    message = error.what();
  }

  StreamedIntText streamed;
  std::string taken;
  for (std::size_t at = 0; at < text.size() && !streamed.ended(); at += piece) {
    const std::string_view part = std::string_view(text).substr(at, piece);
    taken += part.substr(0, streamed.Add(part));
  }
  FUZZ_CHECK(taken == text.substr(0, text.find('\0')));
  try {
    const std::int32_t value = streamed.Value();
    FUZZ_CHECK(expected && *expected == value);
    std::string runs;
    streamed.ForEachRun([&](char byte, std::uint64_t count) { runs.append(count, byte); });
    FUZZ_CHECK(runs == taken);
  } catch (const EConvertError& error) {
    FUZZ_CHECK(!expected);
    FUZZ_CHECK(error.what() == message);
  }

  FUZZ_CHECK(IntToStr(number) == std::to_string(number));
  if (number >= INT32_MIN && number <= INT32_MAX) {
    FUZZ_CHECK(StrToInt(IntToStr(number)) == number);
  }
  return 0;
}

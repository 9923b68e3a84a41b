#include "int_convert.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "display_text.h"
#include "run_texts.h"

namespace tervane {

namespace {

std::string ConvertMessage(std::string_view first_bytes, std::uint64_t size) {
  std::string message = "'";
  AppendShownText(first_bytes, size, message);
  message += "' is not a valid integer value";
  return message;
}

std::string_view Shown(std::string_view text) { return text.substr(0, kShownTextSize); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void AppendShownText(std::string_view text, std::string& out) {
  // A run shows a value for every match, and most are a few ASCII bytes, shown as they stand:
  // they take no search for a 0x00 byte and no conversion.
  if (text.size() <= kShownTextSize && std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x80;
      })) {
    out.append(text);
    return;
  }
  text = UpToNul(text);
  AppendShownText(Shown(text), text.size(), out);
}

void AppendShownText(std::string_view first_bytes, std::uint64_t size, std::string& out) {
  AppendDisplayText(Shown(first_bytes), out);
  if (size <= kShownTextSize) return;
  char number[kDecimalTextSize];
  out += kCutValueOpen;
  out += IntToStr(static_cast<std::int64_t>(size), number);
  out += kCutValueClose;
}

EConvertError::EConvertError(std::string_view text)
    : EConvertError(Shown(UpToNul(text)), UpToNul(text).size()) {}

EConvertError::EConvertError(std::string_view first_bytes, std::uint64_t size)
    : std::runtime_error(ConvertMessage(first_bytes, size)), text_(Shown(first_bytes)) {}

std::size_t StreamedIntText::Add(std::string_view piece) {
  if (ended_) return 0;
  const std::size_t nul = piece.find('\0');
  if (nul != std::string_view::npos) {
    piece = piece.substr(0, nul);
    ended_ = true;
  }
  if (first_.size() < kShownTextSize) first_ += piece.substr(0, kShownTextSize - first_.size());
  size_ += piece.size();
  for (std::size_t at = 0; at < piece.size() && !too_many_runs_;) {
    const char byte = piece[at];
    const std::size_t end = std::min(piece.find_first_not_of(byte, at), piece.size());
    if (!runs_.empty() && runs_.back().byte == byte) {
      runs_.back().count += end - at;
    } else if (runs_.size() == kMaxRuns) {
      too_many_runs_ = true;
      std::vector<Run>().swap(runs_);
    } else {
      runs_.push_back({byte, end - at});
    }
    at = end;
  }
  return piece.size();
}

std::int32_t StreamedIntText::Value() const {
  // The text with its leading runs of blanks and zeros cut to two bytes converts as the whole
  // does: before the first byte that is no blank, sign, prefix or zero, StrToInt tells only none,
  // one and more of them apart (one "0" before "x" is a prefix, two are a number). What then
  // follows converts within a few bytes or not at all.
  constexpr std::size_t kMaxText = 64;
  if (too_many_runs_) throw EConvertError(first_, size_);
  std::string text;
  bool leading = true;
  for (const Run& run : runs_) {
    const bool blank_or_zero = run.byte == ' ' || run.byte == '0';
    if (!blank_or_zero && std::string_view("+-$xX").find(run.byte) == std::string_view::npos) {
      leading = false;
    }
    const std::uint64_t count =
        leading && blank_or_zero ? std::min<std::uint64_t>(run.count, 2) : run.count;
    if (count > kMaxText - text.size()) throw EConvertError(first_, size_);
    text.append(static_cast<std::size_t>(count), run.byte);
  }
  try {
    return StrToInt(text);
  } catch (const EConvertError&) {
    throw EConvertError(first_, size_);
  }
}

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
  while (magnitude > UINT32_MAX) {
    p -= 2;
    std::memcpy(p, kPairs.data() + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  // Line numbers and counts fit in 32 bits, whose division by 100 is the quicker.
  auto rest = static_cast<std::uint32_t>(magnitude);
  while (rest >= 100) {
    p -= 2;
    std::memcpy(p, kPairs.data() + std::size_t{2} * (rest % 100), 2);
    rest /= 100;
  }
  if (rest >= 10) {
    p -= 2;
    std::memcpy(p, kPairs.data() + std::size_t{2} * rest, 2);
  } else {
    *--p = static_cast<char>('0' + rest);
  }
  if (value < 0) *--p = '-';
  return {p, static_cast<std::size_t>(end - p)};
}

std::string IntToStr(std::int64_t value) {
  char buffer[kDecimalTextSize];
  return std::string(IntToStr(value, buffer));
}

}  // namespace tervane

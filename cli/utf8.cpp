#include "utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tervane::cli {

Utf8Char FirstUtf8Char(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead, true};
  // The length a lead byte announces, its bits, and the range of the byte after it, which
  // rules out overlong forms, surrogates and code points past U+10FFFF.
  std::size_t length = 0;
  char32_t code_point = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, 0, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size() || byte(i) < low || byte(i) > high) return {i, 0, false};
    code_point = (code_point << 6) | (byte(i) & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {length, code_point, true};
}

bool IsUtf8(std::string_view text) {
  // A run logs a line for every match, mostly ASCII and two-byte Cyrillic: those take the short
  // ways, eight ASCII bytes at a time; everything else is judged by FirstUtf8Char.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p != end) {
    std::uint64_t word = 0;
    if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) {
      p += 8;
    } else if (*p < 0x80) {
      ++p;
    } else if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      p += 2;
    } else {
      const Utf8Char c = FirstUtf8Char(
          std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
      if (!c.well_formed) return false;
      p += c.length;
    }
  }
  return true;
}

namespace {

// The length of the start that a and b share, compared eight bytes at a time.
std::size_t CommonStart(std::string_view a, std::string_view b) {
  const std::size_t size = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  while (i < size && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

bool Utf8LineCheck::IsUtf8(std::string_view text) {
  const std::size_t common0 = CommonStart(text, last_[0]);
  const std::size_t common1 = CommonStart(text, last_[1]);
  const int like = common1 > common0 ? 1 : 0;
  const std::string& last = last_[like];
  // The common part is whole characters of that text, up to the start of the character in which
  // the two part.
  std::size_t start = like == 1 ? common1 : common0;
  while (start > 0 && start < last.size() &&
         (static_cast<unsigned char>(last[start]) & 0xC0) == 0x80) {
    --start;
  }
  if (!cli::IsUtf8(text.substr(start))) return false;
  // The text takes the place of the one it is like, or else of the older one.
  const int slot = start > 0 ? like : older_;
  if (start != text.size() || text.size() != last_[slot].size()) last_[slot].assign(text);
  older_ = 1 - slot;
  return true;
}

std::string ShowableUtf8(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const Utf8Char c = FirstUtf8Char(text);
    if (c.well_formed) {
      shown.append(text.substr(0, c.length));
    } else {
      shown.append("\xEF\xBF\xBD");
    }
    text.remove_prefix(c.length);
  }
  return shown;
}

}  // namespace tervane::cli

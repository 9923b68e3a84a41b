#include "utf8.h"

#include <cstdint>
#include <cstring>

// The 16-byte vector instructions that every x86-64 processor has.
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TERVANE_UTF8_SSE2 1
#endif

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

#ifdef TERVANE_UTF8_SSE2

namespace {

// Passes over the start of [p, end) that is ASCII and two-byte characters only, 16 bytes at a
// time, and returns where that start ends: at a byte of another kind, or where fewer than 16
// bytes are left. A lead byte whose next byte lies past the vectors is left to the caller.
const unsigned char* SkipAsciiAndTwoByte(const unsigned char* p, const unsigned char* end) {
  // As signed bytes: continuation bytes 0x80..0xBF are -128..-65, lead bytes 0xC2..0xDF of a
  // two-byte character -62..-33.
  const __m128i below_lead = _mm_set1_epi8(-64);
  const __m128i above_c1 = _mm_set1_epi8(-63);
  const __m128i below_e0 = _mm_set1_epi8(-32);
  unsigned lead_before = 0;  // 1 when the byte before p is a lead byte
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    const auto continuation =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, below_lead)));
    const auto lead = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(bytes, above_c1), _mm_cmplt_epi8(bytes, below_e0))));
    // Every byte above 0x7F is one of the two kinds, and every continuation byte follows a lead
    // byte, which is followed by nothing else.
    if ((continuation | lead) != high || continuation != (((lead << 1) | lead_before) & 0xFFFF)) {
      break;
    }
    lead_before = lead >> 15;
  }
  return p - lead_before;
}

}  // namespace

#endif

bool IsUtf8(std::string_view text) {
  // Most of what the program prints is ASCII and two-byte Cyrillic: that takes the short way, 16
  // bytes at a time where the processor can, else eight ASCII bytes at a time; everything else
  // is judged by FirstUtf8Char.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p != end) {
#ifdef TERVANE_UTF8_SSE2
    p = SkipAsciiAndTwoByte(p, end);
    if (p == end) break;
#endif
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

#include "line_scan.h"

#include <algorithm>
#include <bit>

#include "line_parser.h"

// The 16-byte vector instructions that every x86-64 processor has; elsewhere the scan goes a byte
// at a time.
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TERVANE_SCAN_SSE2 1
#endif

namespace tervane {

namespace {

// The vector code reads the byte at equals_at for 16 bytes at once, within the slack.
constexpr std::size_t kMaxVectorEqualsAt = kScanSlack - 16;

constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

KeyFilter KeyFilter::For(std::string_view key_name) {
  KeyFilter filter;
  // A key never holds a LF or a CR (they end lines or are dropped) and, upper-cased, no small
  // letter; such a key name matches nothing.
  for (const char c : key_name) {
    if (c == '\n' || c == '\r' || (c >= 'a' && c <= 'z')) return filter;
  }
  if (key_name.empty()) return filter;
  if (key_name == kCommentKey) {
    filter.first[0] = kCommentMark;
    filter.first[1] = kSlashCommentMark[0];
    filter.firsts = 2;
  } else if (key_name == kHeadKey) {
    filter.first[0] = kHeadOpen;
    filter.firsts = 1;
  } else {
    filter.first[0] = key_name[0];
    filter.firsts = 1;
    if (IsAsciiUpper(key_name[0])) {
      filter.first[1] = static_cast<char>(key_name[0] - 'A' + 'a');
      filter.firsts = 2;
    }
    filter.equals_at = key_name.size();
  }
  return filter;
}

bool KeyFilter::MayMatch(std::string_view prefix) const {
  if (firsts == 0) return false;
  if (prefix.empty()) return true;
  if (prefix[0] != first[0] && (firsts < 2 || prefix[0] != first[1])) return false;
  return equals_at == 0 || prefix.size() <= equals_at || prefix[equals_at] == kKeyEnd;
}

const char* FindLineEventBytewise(const char* p, const char* end, const KeyFilter& filter,
                                  std::int64_t& lfs) {
  // The same bytes as the vector code are read, so that both give the same answer.
  const std::size_t equals_at = filter.equals_at <= kMaxVectorEqualsAt ? filter.equals_at : 0;
  for (; p != end; ++p) {
    const char c = *p;
    if (c == '\n') {
      if (p[-1] != '\r') return p;
      ++lfs;
    } else if (c == '\r') {
      if (p[1] != '\n') return p;
    } else if (p[-1] == '\n' &&
               ((filter.firsts > 0 &&
                 (c == filter.first[0] || (filter.firsts == 2 && c == filter.first[1])) &&
                 (equals_at == 0 || p[equals_at] == kKeyEnd)) ||
                (filter.heads && c == kHeadOpen))) {
      return p;
    }
  }
  return p;
}

#ifdef TERVANE_SCAN_SSE2

namespace {

__m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The number of LFs counted in the bytes of counts (each byte counts down from 0 by one a LF).
std::int64_t SumCounts(__m128i counts) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(zero, counts), zero);
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
}

// The number of bits set; std::popcount would be a library call on processors without popcnt.
int CountBits(std::uint32_t v) {
  v = v - ((v >> 1) & 0x55555555u);
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0Fu;
  return static_cast<int>((v * 0x01010101u) >> 24);
}

// The scan for one kind of filter, so that the loop holds no test of it. Kind: 0, no line can
// match; 1, the first byte is one of two bytes that differ in their 0x20 bit only (a letter's two
// cases; or one byte, twice); 2, two other bytes. With equals, the byte at equals_at is "=" too.
// With heads, a line that begins with "[" is an event as well.
template <int kKind, bool kEquals, bool kHeads>
const char* Scan(const char* p, const char* end, const KeyFilter& filter, std::size_t equals_at,
                 std::int64_t& lfs) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i equals = _mm_set1_epi8(kKeyEnd);
  const char case_bit = static_cast<char>((filter.first[0] ^ filter.first[1]) & 0x20);
  const __m128i fold = _mm_set1_epi8(kKind == 1 ? case_bit : 0);
  const __m128i first0 =
      _mm_set1_epi8(static_cast<char>(filter.first[0] | (kKind == 1 ? case_bit : 0)));
  const __m128i first1 = _mm_set1_epi8(filter.first[1]);
  const __m128i bracket = _mm_set1_epi8(kHeadOpen);
  // The bytes that need a look in the 16 from q: where "a CR before" and "a LF here" disagree
  // there is a LF without its CR here or a lone CR just before; and the starts of lines that the
  // filter passes.
  const auto events = [&](const char* q, __m128i& is_lf) {
    const __m128i here = Load(q);
    const __m128i before = Load(q - 1);
    is_lf = _mm_cmpeq_epi8(here, lf);
    __m128i found = _mm_xor_si128(_mm_cmpeq_epi8(before, cr), is_lf);
    if constexpr (kKind != 0 || kHeads) {
      __m128i wanted = _mm_setzero_si128();
      if constexpr (kKind == 1) {
        wanted = _mm_cmpeq_epi8(_mm_or_si128(here, fold), first0);
      } else if constexpr (kKind == 2) {
        wanted = _mm_or_si128(_mm_cmpeq_epi8(here, first0), _mm_cmpeq_epi8(here, first1));
      }
      if constexpr (kKind != 0 && kEquals) {
        wanted = _mm_and_si128(wanted, _mm_cmpeq_epi8(Load(q + equals_at), equals));
      }
      if constexpr (kHeads) wanted = _mm_or_si128(wanted, _mm_cmpeq_epi8(here, bracket));
      found = _mm_or_si128(found, _mm_and_si128(_mm_cmpeq_epi8(before, lf), wanted));
    }
    return found;
  };
  const char* const begin = p;
  // LFs are counted in the bytes of a vector, summed before a byte can wrap.
  while (end - p >= 32) {
    __m128i counts = _mm_setzero_si128();
    const char* const stop = p + 32 * std::min<std::ptrdiff_t>((end - p) / 32, 127);
    for (; p != stop; p += 32) {
      __m128i lf0, lf1;
      const __m128i found0 = events(p, lf0);
      const __m128i found1 = events(p + 16, lf1);
      if (_mm_movemask_epi8(_mm_or_si128(found0, found1)) != 0) {
        const std::uint32_t bits = static_cast<std::uint32_t>(_mm_movemask_epi8(found0)) |
                                   static_cast<std::uint32_t>(_mm_movemask_epi8(found1)) << 16;
        const std::uint32_t lf_bits = static_cast<std::uint32_t>(_mm_movemask_epi8(lf0)) |
                                      static_cast<std::uint32_t>(_mm_movemask_epi8(lf1)) << 16;
        const int at = std::countr_zero(bits);
        lfs += SumCounts(counts) + CountBits(lf_bits & ((bits & (0u - bits)) - 1));
        // A disagreement right after a CR is that lone CR (p[-1] is a LF when p is where the
        // scan began).
        return p[at - 1] == '\r' ? p + at - 1 : p + at;
      }
      counts = _mm_add_epi8(counts, _mm_add_epi8(lf0, lf1));
    }
    lfs += SumCounts(counts);
  }
  // The last CR that the vectors saw is judged by the byte after it, as a byte at a time would.
  if (p != begin && p[-1] == '\r' && p[0] != '\n') return p - 1;
  return FindLineEventBytewise(p, end, filter, lfs);
}

template <bool kHeads>
const char* ScanFor(const char* p, const char* end, const KeyFilter& filter, std::int64_t& lfs) {
  const bool equals = filter.equals_at != 0 && filter.equals_at <= kMaxVectorEqualsAt;
  const std::size_t at = filter.equals_at;
  if (filter.firsts == 0) return Scan<0, false, kHeads>(p, end, filter, at, lfs);
  if (filter.firsts == 1 || (filter.first[0] ^ filter.first[1]) == 0x20) {
    return equals ? Scan<1, true, kHeads>(p, end, filter, at, lfs)
                  : Scan<1, false, kHeads>(p, end, filter, at, lfs);
  }
  return equals ? Scan<2, true, kHeads>(p, end, filter, at, lfs)
                : Scan<2, false, kHeads>(p, end, filter, at, lfs);
}

}  // namespace

const char* FindLineEvent(const char* p, const char* end, const KeyFilter& filter,
                          std::int64_t& lfs) {
  return filter.heads ? ScanFor<true>(p, end, filter, lfs) : ScanFor<false>(p, end, filter, lfs);
}

#else

const char* FindLineEvent(const char* p, const char* end, const KeyFilter& filter,
                          std::int64_t& lfs) {
  return FindLineEventBytewise(p, end, filter, lfs);
}

#endif

}  // namespace tervane

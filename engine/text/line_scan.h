// The fast scan of the rewrite: finds, in a block of a save, the next byte that needs more than a
// plain copy, counting the line breaks it passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tervane {

// Which lines could have the key name as their key, judged from their first bytes: the first
// byte is first[0] or first[1], and, when equals_at is not 0, the byte at that offset is "=". A
// line that passes may still not match; one that fails never does. With heads, the scan also
// stops at every line that begins with "[", where a run limited to sections looks at the head.
struct KeyFilter {
  char first[2] = {};
  int firsts = 0;  // how many of first count; 0: no line can match
  std::size_t equals_at = 0;
  bool heads = false;  // also every line whose first byte is "["; MayMatch leaves them out

  // The filter for a key name.
  static KeyFilter For(std::string_view key_name);
  // Whether a line that begins with prefix (without CR) may match; true while prefix is too short
  // to tell.
  bool MayMatch(std::string_view prefix) const;
};

// Bytes beyond the end of what the scan is given that it may read; they must be readable.
constexpr std::size_t kScanSlack = 64;

// The first byte in [p, end) that needs a closer look: a LF not right after a CR, a CR not right
// before a LF, or the first byte of a line that the filter passes (a byte right after a LF).
// Returns end when there is none, and adds the LFs before the returned byte to lfs. p must begin a
// line (p[-1] is a LF). Reads up to kScanSlack bytes from end on: what stands there decides about
// a CR at end - 1 and about lines that end too near end to hold a key (lines that no caller takes
// as whole yet).
const char* FindLineEvent(const char* p, const char* end, const KeyFilter& filter,
                          std::int64_t& lfs);

// The same, a byte at a time: the reference the vector code is checked against, and the code used
// where there is no vector support.
const char* FindLineEventBytewise(const char* p, const char* end, const KeyFilter& filter,
                                  std::int64_t& lfs);

}  // namespace tervane

// A comparison of two contents that, when they differ, says where and how, instead of printing
// both: a failing test on a large save would otherwise print megabytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tervane::test {

// Success when actual and expected are the same bytes; otherwise both sizes, the offset of the
// first difference and a few bytes of each from there.
inline testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const std::size_t common = std::min(actual.size(), expected.size());
  std::size_t at = 0;
  while (at < common && actual[at] == expected[at]) ++at;
  constexpr std::size_t kShown = 40;
  return testing::AssertionFailure()
         << "the contents differ: " << actual.size() << " bytes, expected " << expected.size()
         << "; first difference at byte " << at << ": "
         << testing::PrintToString(actual.substr(at, kShown)) << " where "
         << testing::PrintToString(expected.substr(at, kShown)) << " was expected";
}

}  // namespace tervane::test

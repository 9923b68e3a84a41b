#include "line_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "line_parser.h"

namespace tervane {
namespace {

// The quick test may only turn away lines that cannot match: checked against the parser on every
// line of up to five bytes from an alphabet of the bytes that the parser's rules look at.
TEST(KeyFilterTest, NeverTurnsAwayALineWhoseKeyMatches) {
  const std::string alphabet = "aA=;/[]";
  const std::vector<std::string> names = {"A", "AA", "=", "==", "[A]", ";", "[]", "/A", "", "a"};
  std::vector<std::string> lines = {""};
  for (std::size_t start = 0; start < lines.size(); ++start) {
    if (lines[start].size() == 5) break;
    for (const char c : alphabet) lines.push_back(lines[start] + c);
  }
  int matches = 0;
  for (const std::string& line : lines) {
    std::string_view key, value;
    if (!ExtractLine(line, key, value)) continue;
    for (const std::string& name : names) {
      if (!key.empty() && UpCaseEquals(key, name)) {
        ++matches;
        EXPECT_TRUE(KeyFilter::For(name).MayMatch(line)) << "line " << line << " name " << name;
      }
    }
  }
  EXPECT_GT(matches, 1000);
  EXPECT_FALSE(KeyFilter::For("TIMER").MayMatch("NAME=1"));
  EXPECT_FALSE(KeyFilter::For("TIMER").MayMatch("TIMERS=1"));
  EXPECT_FALSE(KeyFilter::For("TIMER").MayMatch("XIMER=1"));
  EXPECT_FALSE(KeyFilter::For("timer").MayMatch("timer=1")) << "a key name with small letters";
  EXPECT_FALSE(KeyFilter::For("").MayMatch("=1"));
}

// The vector scan against the scan a byte at a time, from every line start of random blocks, for
// every kind of filter, with and without section heads; the bytes after the block are random too.
TEST(FindLineEventTest, VectorScanAgreesWithByteScan) {
  const std::string alphabet = "\n\r\r\nTt=a;/[x";
  const std::vector<std::string> names = {"TIMER", "T", ";", "[]", "", "t", std::string(60, 'A')};
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size = random() % 200;
    std::string bytes(1 + size + kScanSlack, '\n');
    for (std::size_t i = 1; i < bytes.size(); ++i) bytes[i] = alphabet[random() % alphabet.size()];
    const char* const data = bytes.data() + 1;
    const char* const end = data + size;
    KeyFilter filter = KeyFilter::For(names[random() % names.size()]);
    filter.heads = random() % 2 == 0;
    for (const char* p = data; p <= end; ++p) {
      if (p[-1] != '\n') continue;
      std::int64_t vector_lfs = 0;
      std::int64_t byte_lfs = 0;
      const char* by_vector = FindLineEvent(p, end, filter, vector_lfs);
      const char* by_byte = FindLineEventBytewise(p, end, filter, byte_lfs);
      ASSERT_EQ(by_vector - data, by_byte - data)
          << testing::PrintToString(bytes) << " from " << (p - data);
      ASSERT_EQ(vector_lfs, byte_lfs) << testing::PrintToString(bytes) << " from " << (p - data);
    }
  }
}

}  // namespace
}  // namespace tervane

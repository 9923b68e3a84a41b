/*
 * Checks how ExtractLine splits a line into key and value and how UpCaseEquals compares a text
 * with a name. The table covers three outcomes: a key found, success without a key for the empty
 * line, and failure, after which both views must be empty. The comparison tests pin down which
 * bytes change case and on which side.
 */
#include "line_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tervane {
namespace {

struct ParseCase {
  std::string line;
  bool success;
  bool has_key;
  std::string key;
  std::string value;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << testing::PrintToString(c.line); }

class ExtractLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ExtractLineTest, SplitsLineIntoKeyAndValue) {
  const ParseCase& c = GetParam();
  // Filled beforehand so that a call that leaves either view untouched fails the test.
  std::string_view key = "stale", value = "stale";
  EXPECT_EQ(ExtractLine(c.line, key, value), c.success);
  EXPECT_EQ(!key.empty(), c.has_key);
  if (c.has_key) {
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(value, c.value);
  } else {
    EXPECT_TRUE(value.empty()) << "no value may be left from an earlier line";
  }
}

// Outside comments and heads, the first "=" after the first byte splits: "A=B=C" gives "A" and
// "B=C", "==5" gives "=" and "5", and "=5" fails. A head needs "]" as its last byte, so "[x=y]" is
// one and "[a]=b" has a plain key.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExtractLineTest,
    testing::Values(
        ParseCase{"", true, false, "", ""}, ParseCase{";", true, true, ";", ""},
        ParseCase{"; note", true, true, ";", " note"}, ParseCase{"//x=1", true, true, ";", "x=1"},
        ParseCase{";a=b", true, true, ";", "a=b"}, ParseCase{"/x=1", true, true, "/x", "1"},
        ParseCase{"[WORLD 1]", true, true, "[]", "WORLD 1"}, ParseCase{"[]", true, true, "[]", ""},
        ParseCase{"[x=y]", true, true, "[]", "x=y"}, ParseCase{"[a]=b", true, true, "[a]", "b"},
        ParseCase{"[", false, false, "", ""}, ParseCase{"TIMER=500", true, true, "TIMER", "500"},
        ParseCase{"TIMER = 500", true, true, "TIMER ", " 500"},
        ParseCase{"A=", true, true, "A", ""}, ParseCase{"A=B=C", true, true, "A", "B=C"},
        ParseCase{"==5", true, true, "=", "5"}, ParseCase{"=5", false, false, "", ""},
        ParseCase{"END", false, false, "", ""},
        ParseCase{std::string("K=\0v", 4), true, true, "K", std::string("\0v", 2)}));

TEST(UpCaseEqualsTest, UpCasesOnlyLatinLettersOfTheText) {
  EXPECT_TRUE(UpCaseEquals("timer", "TIMER"));
  EXPECT_TRUE(UpCaseEquals("TiMeR", "TIMER"));
  EXPECT_TRUE(UpCaseEquals("Timer_2", "TIMER_2"));
  EXPECT_TRUE(UpCaseEquals("", ""));
  EXPECT_TRUE(UpCaseEquals("`az{@AZ[", "`AZ{@AZ["));
  // 0x60 less 0x20 is 0x40, so a letter range one byte too wide would make these equal.
  EXPECT_FALSE(UpCaseEquals("`", "@")) << "the bytes beside the letters stay as they are";
  EXPECT_FALSE(UpCaseEquals("{", "[")) << "the bytes beside the letters stay as they are";
  EXPECT_FALSE(UpCaseEquals("timer", "timer")) << "the upper-cased name is not lowered";
  EXPECT_FALSE(UpCaseEquals("TIMERS", "TIMER"));
  EXPECT_FALSE(UpCaseEquals("TIME", "TIMER"));
  const std::string cyrillic = "\xE0\xFF\xC0\xB8";  // а я А ё in Windows-1251
  EXPECT_TRUE(UpCaseEquals(cyrillic, cyrillic));
  EXPECT_TRUE(UpCaseEquals("\xE0x", "\xE0X"));
  // These differ by 0x20 just as the Latin cases do, so high bytes need their own check.
  EXPECT_FALSE(UpCaseEquals("\xE0", "\xC0")) << "only Latin letters are upper-cased";
  EXPECT_TRUE(UpCaseEquals(std::string(100000, 'q'), std::string(100000, 'Q')));
}

}  // namespace
}  // namespace tervane

// The command line's test for UTF-8, which reads again only where a line parts from the last
// well-formed one.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tervane::cli {
namespace {

struct Utf8Case {
  const char* name;
  std::string previous;  // checked first: well-formed, or not
  std::string text;
  bool well_formed;
};

class Utf8LineCheckTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8LineCheckTest, AgreesWithAFreshCheck) {
  const Utf8Case& c = GetParam();
  Utf8LineCheck check;
  EXPECT_EQ(check.IsUtf8(c.previous), IsUtf8(c.previous));
  EXPECT_EQ(check.IsUtf8(c.text), c.well_formed);
  EXPECT_EQ(IsUtf8(c.text), c.well_formed);
  // Again, after itself.
  EXPECT_EQ(check.IsUtf8(c.text), c.well_formed);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Utf8LineCheckTest,
    testing::Values(Utf8Case{"SameStartOtherNumber", "Найден TIMER в строке 12 c параметром 150",
                             "Найден TIMER в строке 13 c параметром 150", true},
                    Utf8Case{"EndsInsideTheCharacterTheLastHadWhole", "Ж", "\xD0", false},
                    Utf8Case{"PartsInsideATwoByteCharacter", "Жук", "\xD0\x41", false},
                    Utf8Case{"PartsInsideAThreeByteCharacter", "a€", "a\xE2\x82\x41", false},
                    Utf8Case{"PartsAfterAWholeCharacter", "Жук", "Ж\xFF", false},
                    Utf8Case{"OtherCharacterSameLeadByte", "Ж", "Д", true},
                    Utf8Case{"ShorterAtACharacterEdge", "Жук", "Жу", true},
                    Utf8Case{"AfterALineThatIsNoUtf8", "Ж\xFF", "Ж\xFF", false},
                    Utf8Case{"AfterALineThatIsNoUtf8ItsWellFormedStart", "Жу\xFF", "Жу", true},
                    Utf8Case{"EmptyAfterWellFormed", "Жук", "", true},
                    Utf8Case{"OverlongAfterASharedStart", "ab", "a\xC0\xAF", false},
                    Utf8Case{"SurrogateAfterASharedStart", "ab", "a\xED\xA0\x80", false},
                    Utf8Case{"FourBytesAfterASharedStart", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x81",
                             true}),
    [](const testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

// Lines of two kinds in turn, as a run logs them, with ill-formed ones among them: each answer is
// that of a fresh check.
TEST(Utf8LineCheckSequenceTest, AgreesWithAFreshCheckLineByLine) {
  const std::string lines[] = {
      "Найден TIMER в строке 2 c параметром 150",
      "Изменён на 1",
      "Найден TIMER в строке 3 c параметром 150",
      "Изменён на 1",
      "Найден TIMER в строке 3\xD0 c параметром 150",
      "Изменён на 1",
      "Найден TIMER в строке 4 c параметром 1\x80",
      "Изменён на \xD0",
      "Изменён на 1",
      "Найден TIMER в строке 4 c параметром 2",
      "Найден TIMER в строке 4 c \xD0\xBF",
      "Найден TIMER в строке 4 c \xD0",
      "Жук",
      "x",
      "Ж\xD1",
      "Жу",
  };
  Utf8LineCheck check;
  for (const std::string& line : lines) EXPECT_EQ(check.IsUtf8(line), IsUtf8(line)) << line;
}

}  // namespace
}  // namespace tervane::cli

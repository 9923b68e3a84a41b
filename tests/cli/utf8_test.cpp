// The command line's test for UTF-8, which the console's output goes through a block at a time:
// short ways for ASCII and two-byte characters, 16 bytes at a time, beside a character at a time
// for the rest.
#include "utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tervane::cli {
namespace {

// The answer of reading text a character at a time.
bool IsUtf8CharByChar(std::string_view text) {
  while (!text.empty()) {
    const Utf8Char c = FirstUtf8Char(text);
    if (!c.well_formed) return false;
    text.remove_prefix(c.length);
  }
  return true;
}

struct Utf8Case {
  const char* name;
  std::string text;
  bool well_formed;
};

void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }

class IsUtf8Test : public testing::TestWithParam<Utf8Case> {};

// Each text as it stands, and after 0 to 40 ASCII bytes, so that every byte of it falls at every
// place of a 16-byte vector and on both sides of a vector's edge.
TEST_P(IsUtf8Test, AgreesWithACheckCharacterByCharacter) {
  const Utf8Case& c = GetParam();
  ASSERT_EQ(IsUtf8CharByChar(c.text), c.well_formed);
  for (std::size_t shift = 0; shift <= 40; ++shift) {
    const std::string text = std::string(shift, 'a') + c.text;
    EXPECT_EQ(IsUtf8(text), c.well_formed) << "after " << shift << " ASCII bytes";
    EXPECT_EQ(IsUtf8(text + "b"), c.well_formed) << "after " << shift << ", then one more";
  }
}

const std::string kLogLine = "Найден TIMER в строке 1234 c параметром 150\nИзменён на 1\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, IsUtf8Test,
    testing::Values(Utf8Case{"Empty", "", true},
                    Utf8Case{"LogLines", kLogLine + kLogLine + kLogLine, true},
                    Utf8Case{"TwoByteOnly", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", true},
                    Utf8Case{"LeadWithoutItsContinuation", kLogLine + "\xD0" + kLogLine, false},
                    Utf8Case{"LeadAtTheEnd", kLogLine + "\xD0", false},
                    Utf8Case{"LeadBeforeAnotherLead", kLogLine + "\xD0\xD0\x96" + kLogLine, false},
                    Utf8Case{"ContinuationAlone", kLogLine + "\x96" + kLogLine, false},
                    Utf8Case{"ContinuationAfterAWholeCharacter", "ЖЖЖЖ\x96ЖЖЖЖЖЖЖЖЖЖЖЖ", false},
                    Utf8Case{"OverlongTwoByte", kLogLine + "\xC1\xBF" + kLogLine, false},
                    Utf8Case{"ThreeByteAmongTwoByte", "ЖЖЖЖЖЖЖ€ЖЖЖЖЖЖЖЖЖЖЖЖЖЖ№ЖЖЖЖЖЖЖ", true},
                    Utf8Case{"FourByte", kLogLine + "\xF0\x9F\x98\x80" + kLogLine, true},
                    Utf8Case{"Surrogate", kLogLine + "\xED\xA0\x80" + kLogLine, false},
                    Utf8Case{"ThreeByteCutShort", kLogLine + "\xE2\x82" + kLogLine, false},
                    Utf8Case{"ByteFF", kLogLine + "\xFF" + kLogLine, false}),
    [](const testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

// A text that forms no UTF-8 is shown with one stand-in for each byte sequence that forms no
// character, and keeps the rest.
TEST(ShowableUtf8Test, ReplacesWhatFormsNoCharacterOnly) {
  EXPECT_EQ(ShowableUtf8("Ж\xD0\n\x96Жук\xE2\x82!"), "Ж\xEF\xBF\xBD\n\xEF\xBF\xBDЖук\xEF\xBF\xBD!");
  EXPECT_EQ(ShowableUtf8(kLogLine), kLogLine);
}

}  // namespace
}  // namespace tervane::cli

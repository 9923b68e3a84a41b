#include "display_text.h"

#include <gtest/gtest.h>

namespace tervane {
namespace {

TEST(DisplayTextTest, KeepsAsciiAsItIs) {
  EXPECT_EQ(DisplayText("TIMER=500 ;[x]"), "TIMER=500 ;[x]");
  EXPECT_EQ(DisplayText(""), "");
}

#ifndef _WIN32
// Away from Windows the data file's code page is Windows-1251.
TEST(DisplayTextTest, DecodesWindows1251) {
  EXPECT_EQ(DisplayText("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
  EXPECT_EQ(DisplayText("\xC0\xDF\xE0\xFF"), "АЯая");
  EXPECT_EQ(DisplayText("\xA8\xB8\xB9\x80\x88\xA0"), "Ёё№Ђ€\u00A0");
  EXPECT_EQ(DisplayText("\x98"), "\uFFFD");
  std::string out = "x=";
  AppendDisplayText("\xE0", out);
  EXPECT_EQ(out, "x=а");
}
#endif

}  // namespace
}  // namespace tervane

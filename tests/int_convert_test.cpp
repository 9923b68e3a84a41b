#include "int_convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>

namespace tervane {
namespace {

struct ValidCase {
  std::string text;
  std::int32_t value;
};

void PrintTo(const ValidCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class StrToIntValidTest : public testing::TestWithParam<ValidCase> {};

TEST_P(StrToIntValidTest, Converts) { EXPECT_EQ(StrToInt(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntValidTest,
    testing::Values(ValidCase{"500", 500}, ValidCase{"0", 0}, ValidCase{"-0", 0},
                    ValidCase{"+7", 7}, ValidCase{"-12", -12}, ValidCase{"00012", 12},
                    ValidCase{" 500", 500}, ValidCase{"   -3", -3},
                    ValidCase{"2147483647", INT_MAX}, ValidCase{"-2147483648", INT_MIN},
                    ValidCase{"$1F4", 500}, ValidCase{"0x1F4", 500}, ValidCase{"0X1f4", 500},
                    ValidCase{"x1F4", 500}, ValidCase{"X1f4", 500}, ValidCase{" $10", 16},
                    ValidCase{"$FFFFFFFF", -1}, ValidCase{"$80000000", INT_MIN},
                    ValidCase{"$000000001", 1}, ValidCase{"0x00000000FF", 255},
                    ValidCase{std::string("500\0xyz", 7), 500},
                    ValidCase{std::string("12\0", 3), 12}));

class StrToIntInvalidTest : public testing::TestWithParam<std::string> {};

TEST_P(StrToIntInvalidTest, RaisesConvertErrorNamingTheText) {
  const std::string& text = GetParam();
  try {
    StrToInt(text);
    FAIL() << "converted " << text;
  } catch (const EConvertError& error) {
    const std::string shown = text.substr(0, text.find('\0'));
    EXPECT_EQ(error.text(), shown);
    EXPECT_EQ(std::string(error.what()), "'" + shown + "' is not a valid integer value");
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntInvalidTest,
                         testing::Values("", " ", "-", "+", "$", "x", "0x", "abc", "500 ", "5 0",
                                         "\t5", "- 5", "--5", "-$10", "+0x10", "$G", "0x1G",
                                         "2147483648", "-2147483649", "99999999999999999999",
                                         "$100000000", "1.5", "1e3", std::string("\0 5", 3),
                                         std::string("12a\0", 4)));

TEST(StrToIntTest, MessageShowsCyrillicTextDecoded) {
  try {
    StrToInt("\xEF\xFF\xE2");  // "пяв" in Windows-1251
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.text(), "\xEF\xFF\xE2");
#ifndef _WIN32
    EXPECT_EQ(std::string(error.what()), "'пяв' is not a valid integer value");
#endif
  }
}

TEST(IntToStrTest, WritesDecimalText) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(42), "42");
  EXPECT_EQ(IntToStr(-7), "-7");
  EXPECT_EQ(IntToStr(INT_MAX), "2147483647");
  EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
  EXPECT_EQ(IntToStr(INT64_MAX), "9223372036854775807");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
}

}  // namespace
}  // namespace tervane

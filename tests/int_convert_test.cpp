/*
 * Checks text turned into 32-bit integers, integers turned back into decimal text, and raw text
 * made fit to show. Tables of fixed texts settle what StrToInt takes and refuses, and what its
 * EConvertError carries. StrToInt then serves as the yardstick for StreamedIntText, which gets the
 * same text in pieces through Add until ended(), and is then asked for Value() and ForEachRun. A
 * NUL byte ends the text throughout, so texts holding one are built with an explicit length; a
 * plain literal would lose what follows it.
 */
#include "int_convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "display_text.h"

namespace tervane {
namespace {

struct ValidCase {
  std::string text;
  std::int32_t value;
};

// Names a failing case by its text, with the NUL and other unprintable bytes escaped. It has to
// stand in the namespace of ValidCase, where GoogleTest finds it by argument-dependent lookup.
void PrintTo(const ValidCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class StrToIntValidTest : public testing::TestWithParam<ValidCase> {};

TEST_P(StrToIntValidTest, Converts) { EXPECT_EQ(StrToInt(GetParam().text), GetParam().value); }

// Decimal texts must fit a signed 32-bit integer, but hexadecimal ones fill the 32 bits as a
// pattern: $80000000 gives INT_MIN and $FFFFFFFF gives -1. Leading zeros do not count towards the
// eight digits, so $000000001 is 1. $1F4 is 256 + 15 * 16 + 4 = 500.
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
    // Without a NUL, find gives npos and substr keeps the whole text.
    const std::string shown = text.substr(0, text.find('\0'));
    EXPECT_EQ(error.text(), shown);
    EXPECT_EQ(std::string(error.what()), "'" + shown + "' is not a valid integer value");
  }
}

// Blanks are taken only in front, and only spaces: a tab, a trailing blank or one after the sign
// is refused. A sign does not go with a hexadecimal prefix. The text that starts with a NUL counts
// as empty, although a digit follows.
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
    // The error keeps the raw bytes; only the message is decoded. The decoded form is checked away
    // from Windows alone, since there the code page is fixed as Windows-1251.
    EXPECT_EQ(error.text(), "\xEF\xFF\xE2");
#ifndef _WIN32
    EXPECT_EQ(std::string(error.what()), "'пяв' is not a valid integer value");
#endif
  }
}

// A text longer than 256 bytes is shown as its first 256 and its length; shorter ones whole.
TEST(StrToIntTest, MessageCutsALongText) {
  // 1 + 300 = 301 bytes, refused for the trailing blanks. The message counts the full length,
  // while text() holds just the 256 bytes shown.
  const std::string text = "5" + std::string(300, ' ');
  try {
    StrToInt(text);
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.text(), text.substr(0, 256));
    EXPECT_EQ(std::string(error.what()),
              "'" + text.substr(0, 256) + "… [301 байт]' is not a valid integer value");
  }
  try {
    // The NUL cut comes before the length limit: of 259 bytes 256 remain, so the message shows
    // them whole, with no length added.
    StrToInt(std::string(256, 'x') + std::string("\0yz", 3));
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_EQ(std::string(error.what()),
              "'" + std::string(256, 'x') + "' is not a valid integer value");
  }
}

// A text given in pieces converts as the whole does, however long its runs of blanks and zeros,
// and as it stands it can be given back; what fails, fails with the same message.
TEST(StreamedIntTextTest, ConvertsAsTheWholeText) {
  const std::string zeros(100000, '0');
  const std::string blanks(100000, ' ');
  const std::vector<std::string> texts = {std::string("500"),
                                          blanks + "500",
                                          blanks + "-" + zeros + "2147483648",
                                          "$" + zeros + "1F4",
                                          "0x" + zeros + "FFFFFFFF",
                                          zeros + "x1",
                                          "0" + std::string("x") + zeros + "7",
                                          zeros + "12345678901",
                                          "5" + blanks,
                                          "1" + zeros,
                                          "+" + zeros,
                                          zeros,
                                          std::string(100, '+') + "5",
                                          blanks,
                                          std::string(""),
                                          "12" + std::string("\0", 1) + zeros,
                                          zeros + "9" + std::string("\0x", 2),
                                          "- 5",
                                          "0x0x5",
                                          "00x5",
                                          "0x5"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40) + " (" + std::to_string(text.size()) + " bytes)");
    // Single bytes split every prefix, so "0x5" arrives as "0", "x", "5"; a piece longer than the
    // text brings it in one call. The empty text makes no call to Add, so Value() is asked of a
    // fresh object.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, text.size() + 1}) {
      StreamedIntText streamed;
      std::string taken;
      for (std::size_t at = 0; at < text.size() && !streamed.ended(); at += piece) {
        const std::string_view part = std::string_view(text).substr(at, piece);
        // Add returns how many bytes of the piece belong to the text. For "12", a NUL and zeros in
        // pieces of seven, it must return 2 and set ended(), or later zeros would be taken as
        // digits.
        taken += part.substr(0, streamed.Add(part));
      }
      EXPECT_EQ(taken, text.substr(0, text.find('\0')));
      std::string whole_error;
      std::int32_t whole = 0;
      // Exactly one of the two results is filled in: a message left empty means that the whole
      // text converted.
      try {
        whole = StrToInt(text);
      } catch (const EConvertError& error) {
        whole_error = error.what();
      }
      try {
        EXPECT_EQ(streamed.Value(), whole);
        // Catches a streamed text that converts where StrToInt threw: whole would still be 0,
        // which a wrong value could match by chance.
        EXPECT_EQ(whole_error, "");
        std::string again;
        // Reached only when Value() did not throw. The runs are joined and compared as one string,
        // so how they are divided is left open.
        streamed.ForEachRun([&](char byte, std::uint64_t count) { again.append(count, byte); });
        EXPECT_EQ(again, taken);
      } catch (const EConvertError& error) {
        EXPECT_EQ(error.what(), whole_error);
      }
    }
  }
}

TEST(IntToStrTest, WritesDecimalText) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(42), "42");
  EXPECT_EQ(IntToStr(-7), "-7");
  EXPECT_EQ(IntToStr(100), "100");
  EXPECT_EQ(IntToStr(6188496), "6188496");
  EXPECT_EQ(IntToStr(UINT32_MAX), "4294967295");
  // Widened before the addition, which in 32 bits would wrap to 0. INT64_MIN below has no positive
  // counterpart in 64 bits, so a conversion that simply negates its argument would fail there.
  EXPECT_EQ(IntToStr(std::int64_t{UINT32_MAX} + 1), "4294967296");
  EXPECT_EQ(IntToStr(-std::int64_t{UINT32_MAX} - 1), "-4294967296");
  EXPECT_EQ(IntToStr(std::int64_t{100} * UINT32_MAX), "429496729500");
  EXPECT_EQ(IntToStr(INT_MAX), "2147483647");
  EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
  EXPECT_EQ(IntToStr(INT64_MAX), "9223372036854775807");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
}

struct ShownCase {
  std::string text;
  std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class AppendShownTextTest : public testing::TestWithParam<ShownCase> {};

// Short ASCII values take a way of their own: each side of its limits shows as the rest do.
TEST_P(AppendShownTextTest, ShowsTheTextUpToItsNulCutAndConverted) {
  // Starts with text already in place, to show that the function appends and leaves what was
  // there.
  std::string out = "Найден: ";
  AppendShownText(GetParam().text, out);
  EXPECT_EQ(out, "Найден: " + GetParam().shown);
}

// The limit is 256 bytes, counted after the NUL cut: 250 + 1 + 9 = 260 bytes still show as 250
// digits with no length. 0x7F and 0x80 lie on either side of the ASCII boundary, and 255 digits
// with one other byte reach the limit exactly.
INSTANTIATE_TEST_SUITE_P(
    Texts, AppendShownTextTest,
    testing::Values(ShownCase{"500", "500"}, ShownCase{"", ""},
                    ShownCase{std::string(256, '7'), std::string(256, '7')},
                    ShownCase{std::string(257, '7'), std::string(256, '7') + "… [257 байт]"},
                    ShownCase{std::string("12\0xyz", 6), "12"},
                    ShownCase{std::string(250, '7') + std::string("\0", 1) + std::string(9, 'x'),
                              std::string(250, '7')},
                    // Other bytes show in the data file's code page (Windows-1251 away from
                    // Windows, where they read "Ай", "\x7F\u0402" and "й").
                    ShownCase{"5\xC0\xE9", "5" + DisplayText("\xC0\xE9")},
                    ShownCase{"\x7F\x80", "\x7F" + DisplayText("\x80")},
                    ShownCase{std::string(255, '7') + "\xE9",
                              std::string(255, '7') + DisplayText("\xE9")}));

}  // namespace
}  // namespace tervane

// The system's texts for Win32 errors and the conversions between UTF-16 and code pages, on
// Windows. CTest runs these on a Russian system (code page 1251), where the system's texts are not
// ASCII, and on the system as it is.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "handles_win.h"
#include "utf16_win.h"

namespace tervane {
namespace {

// The system's own text for error, as FormatMessageW gives it, up to its full stop.
std::wstring FormatMessageText(DWORD error) {
  wchar_t buffer[512];
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, buffer, sizeof buffer / sizeof buffer[0], nullptr);
  std::wstring text(buffer, length);
  return text.substr(0, text.find_last_not_of(L".\r\n ") + 1);
}

// Whether bytes are well-formed UTF-8.
bool IsUtf8(const std::string& bytes) {
  return bytes.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

constexpr DWORD kErrors[] = {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                             ERROR_DISK_FULL};

TEST(SystemErrorTextTest, RunsOnTheCodePageOfItsLocale) {
  // Wine takes the code page from the locale CTest sets: were it to stop doing so, the Russian run
  // would pass on code page 1252 and check nothing.
  const char* locale = std::getenv("LC_ALL");
  if (!locale || std::string_view(locale).substr(0, 5) != "ru_RU") {
    GTEST_SKIP() << "not a Russian locale; code page " << ::GetACP();
  }
  EXPECT_EQ(::GetACP(), 1251U);
}

TEST(SystemErrorTextTest, IsTheSystemsTextInUtf8) {
  for (const DWORD error : kErrors) {
    SCOPED_TRACE(error);
    const std::wstring system_text = FormatMessageText(error);
    ASSERT_FALSE(system_text.empty());
    const std::string text = SystemErrorText(error);
    EXPECT_TRUE(IsUtf8(text));
    EXPECT_EQ(Utf8ToWide(text), system_text);
    if (::GetACP() == 1251) {
      // A Russian system's text is in Russian: were it ASCII, this test would show nothing.
      EXPECT_TRUE(system_text.find_first_of(L"АаЕеИиОо") != std::wstring::npos) << text;
    }
  }
}

TEST(SystemErrorTextTest, AThrownWin32ErrorSaysTheCallAndTheSystemsTextInUtf8) {
  for (const DWORD error : kErrors) {
    SCOPED_TRACE(error);
    try {
      ThrowSystemError(error, "CreateFileW");
    } catch (const std::system_error& thrown) {
      EXPECT_EQ(thrown.code().value(), static_cast<int>(error));
      EXPECT_EQ(thrown.code().category(), std::system_category());
      const std::string what = thrown.what();
      EXPECT_TRUE(IsUtf8(what));
      EXPECT_EQ(Utf8ToWide(what), L"CreateFileW: " + FormatMessageText(error));
    }
  }
}

TEST(SystemErrorTextTest, AnErrorWithoutTextIsNamedByItsNumber) {
  EXPECT_EQ(SystemErrorText(0xDEAD), "error 57005");
}

// An explicit code page, so that these hold on any system.
TEST(CodePageConversionTest, RefusingFailsOnACharacterWithoutByteWhereReplacingGoesOn) {
  struct Case {
    const wchar_t* wide;
    UINT code_page;
    bool maps;
    const char* bytes;  // when it maps
  };
  const Case cases[] = {
      {L"", 1251, true, ""},
      {L"TIMER", 1251, true, "TIMER"},
      {L"Аб", 1251, true, "\xC0\xE1"},
      {L"ä", 1252, true, "\xE4"},
      {L"ä", 1251, false, nullptr},         // a look-alike "a" only
      {L"a\u4E00b", 1251, false, nullptr},  // no byte at all
      {L"Аб\u4E00", CP_UTF8, true, "\xD0\x90\xD0\xB1\xE4\xB8\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.wide) + " in " + std::to_string(c.code_page));
    std::string refused = "kept ";
    EXPECT_EQ(AppendWideAsCodePage(c.wide, c.code_page, Unmappable::kRefuse, refused), c.maps);
    std::string replaced = "kept ";
    EXPECT_TRUE(AppendWideAsCodePage(c.wide, c.code_page, Unmappable::kReplace, replaced));
    if (c.maps) {
      EXPECT_EQ(refused, std::string("kept ") + c.bytes);
      EXPECT_EQ(replaced, std::string("kept ") + c.bytes);
    } else {
      // Replaced: what the bytes say is not what went in.
      std::wstring back;
      AppendCodePageAsWide(std::string_view(replaced).substr(5), c.code_page, back);
      EXPECT_NE(back, c.wide);
    }
  }
}

TEST(CodePageConversionTest, BytesOfACodePageBecomeUtf16) {
  std::wstring wide = L"kept ";
  AppendCodePageAsWide("\xC0\xE1", 1251, wide);
  EXPECT_EQ(wide, L"kept Аб");
  AppendUtf8AsWide("\xD0\x90\xFF", wide);
  EXPECT_EQ(wide, L"kept АбА\uFFFD");
}

}  // namespace
}  // namespace tervane

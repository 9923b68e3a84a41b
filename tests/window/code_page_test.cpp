// The Russian captions show on any system, and what crosses between the window and the file is in
// the system's code page. CTest runs these under a Russian (1251) and a western (1252) system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_driver.h"
#include "expected_log.h"
#include "gdi_support.h"

namespace tervane::window_test {
namespace {

// The system's code page follows the locale Wine runs in; one missing on the machine would
// silently give a western system.
TEST(CodePageTest, SystemHasTheCodePageOfItsLocale) {
  struct LocaleCodePage {
    const char* locale;
    UINT code_page;
  };
  constexpr LocaleCodePage kLocales[] = {{"ru_RU.UTF-8", 1251}, {"en_US.UTF-8", 1252}};
  const char* locale = std::getenv("LC_ALL");
  if (!locale) GTEST_SKIP() << "LC_ALL is not set";
  for (const LocaleCodePage& known : kLocales) {
    if (std::string(locale) == known.locale) {
      EXPECT_EQ(::GetACP(), known.code_page) << "is the locale " << locale << " installed?";
      return;
    }
  }
  GTEST_SKIP() << "no code page known for " << locale;
}

TEST(CodePageTest, RussianCaptionsAreDrawnWithRealGlyphs) {
  AppProcess app;
  const Controls& c = app.controls();
  for (auto [name, control] :
       {NamedControl{"StartB", c.StartB}, NamedControl{"QuitB", c.QuitB},
        NamedControl{"FilePath label", c.file_path_label},
        NamedControl{"ChLineOn label", c.key_name_label},
        NamedControl{"ChLineFrom label", c.threshold_label},
        NamedControl{"ChLineTo label", c.replacement_label}, NamedControl{"info2", c.info2}}) {
    SCOPED_TRACE(name);
    const std::wstring caption = TextOf(control);
    app.WaitUntilIdle();
    const std::vector<std::uint32_t> drawn = SettledScreenPixels(control);
    // Characters that no font has are drawn as the font's placeholder; a caption whose letters are
    // missing from the font looks just the same.
    std::wstring missing = caption;
    for (wchar_t& ch : missing) {
      if (ch >= 0x0400 && ch <= 0x04FF) ch = 0xE000;
    }
    SetText(control, missing);
    app.WaitUntilIdle();
    const std::vector<std::uint32_t> placeholders = SettledScreenPixels(control);
    SetText(control, caption);
    app.WaitUntilIdle();
    EXPECT_NE(drawn, placeholders) << "the Russian letters of a caption are not drawn";
    EXPECT_EQ(SettledScreenPixels(control), drawn);
  }
}

// Text that the system's code page holds, as typed and as the file's bytes.
struct CodePageText {
  UINT code_page;
  const wchar_t* key_typed;
  const char* key_bytes;
  const char* value_bytes;
  const wchar_t* value_shown;
};

constexpr CodePageText kCodePageTexts[] = {
    {1251, L"ТАЙМЕР", "\xD2\xC0\xC9\xCC\xC5\xD0", "\xC0\xE1", L"Аб"},
    {1252, L"ÉTÉ", "\xC9T\xC9", "\xC0\xE1", L"Àá"},
};

TEST(CodePageTest, FieldsAndFileBytesUseTheSystemCodePage) {
  const CodePageText* text = nullptr;
  for (const CodePageText& candidate : kCodePageTexts) {
    if (candidate.code_page == ::GetACP()) text = &candidate;
  }
  if (!text) GTEST_SKIP() << "no case for code page " << ::GetACP();
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  const std::string key(text->key_bytes);
  WriteBytes(path, key + "=500\r\n;" + text->value_bytes + "\r\n");
  AppProcess app;
  SetText(app.controls().FilePath, path);
  SetText(app.controls().ChLineOn, text->key_typed);

  ASSERT_FALSE(app.Run().has_value());
  EXPECT_EQ(ReadBytes(path), key + "=1\r\n;" + text->value_bytes + "\r\n");
  EXPECT_EQ(app.LogLines(), (std::vector<std::wstring>{OpenedLine(path), kSearchLine,
                                                       FoundLine(text->key_typed, 1, L"500"),
                                                       ChangedLine(L"1"), L""}));

  // The comment's bytes reach the log and the error box as the letters they stand for.
  SetText(app.controls().ChLineOn, L";");
  const std::optional<MessageBoxView> box = app.Run();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, L"'" + std::wstring(text->value_shown) + L"' is not a valid integer value.");
  app.Answer(*box, IDOK);
  app.WaitUntilIdle();
  EXPECT_EQ(app.LogLines()[6], FoundLine(L";", 2, text->value_shown));
}

}  // namespace
}  // namespace tervane::window_test

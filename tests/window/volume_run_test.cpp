// The window's ordinary run on a save on another volume (a FAT or exFAT drive), which
// tests/cli/volumes_test.sh mounts, maps to a drive letter and names in TERVANE_VOLUME_SAVE; that
// script prepares the save and checks the save, its backup and the folder afterwards. Skipped
// where the variable is not set, as in the window tests' own runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app_driver.h"
#include "expected_log.h"
#include "utf16_win.h"

namespace tervane::window_test {
namespace {

TEST(VolumeRunTest, OrdinaryRunRewritesTheSave) {
  const char* given = std::getenv("TERVANE_VOLUME_SAVE");
  if (!given) GTEST_SKIP() << "TERVANE_VOLUME_SAVE names no save on a mounted volume";
  const std::wstring path = Utf8ToWide(given);
  AppProcess app;
  SetText(app.controls().FilePath, path);
  SetText(app.controls().ChLineOn, L"KEYA");

  const std::optional<MessageBoxView> box = app.Run();
  ASSERT_FALSE(box.has_value()) << WideToUtf8(box->text);
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"1");
  const std::vector<std::wstring> log = app.LogLines();
  ASSERT_GE(log.size(), 4U);
  EXPECT_EQ(log[0], OpenedLine(path));
  EXPECT_EQ(log[2], FoundLine(L"KEYA", 2, L"500"));
  EXPECT_EQ(log[3], ChangedLine(L"1"));
}

}  // namespace
}  // namespace tervane::window_test

// Putting the backup back: the file and its backup swap their contents, so a second restore
// undoes the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "rewrite_run.h"
#include "temp_folder.h"
#include "test_support.h"

namespace tervane {
namespace {

using test::ReadBytes;
using test::RecordingWindow;
using test::TempFolder;
using test::WriteBytes;
using Names = std::vector<std::string>;

TEST(RestoreBackupTest, SwapsFileAndBackupAndTwiceGivesBackTheStart) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\n");
  RecordingWindow run;
  FileExecute(path, run);
  ASSERT_EQ(ReadBytes(path), "TIMER=1\r\n");

  RecordingWindow first;
  RestoreBackup(path, first);

  EXPECT_TRUE(first.messages.empty());
  EXPECT_EQ(ReadBytes(path), "TIMER=500\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=1\r\n");
  EXPECT_EQ(first.log, (Names{"Восстановление из резервной копии: " + dir.File("world.bak") + "...",
                              "Файл и резервная копия поменялись местами."}));
  EXPECT_EQ(first.enable_calls, 1);

  RecordingWindow second;
  RestoreBackup(path, second);

  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=500\n");
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
}

TEST(RestoreBackupTest, WithoutABackupSaysSoAndTouchesNothing) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  RecordingWindow window;

  RestoreBackup(path, window);

  const std::string text =
      "Резервная копия не найдена (" + dir.File("world.bak") + "). Файл оставлен без изменений.";
  EXPECT_EQ(window.messages, (std::vector<std::pair<std::string, std::string>>{{text, "Ошибка"}}));
  EXPECT_EQ(window.enable_calls, 1);
  EXPECT_EQ(ReadBytes(path), "TIMER=500\r\n");
  EXPECT_EQ(dir.Names(), (Names{"world.scp"}));
}

TEST(RestoreBackupTest, MissingFileFailsTheOpenTest) {
  TempFolder dir;
  WriteBytes(dir.File("world.bak"), "backup");
  RecordingWindow window;

  RestoreBackup(dir.File("world.scp"), window);

  EXPECT_EQ(window.messages,
            (std::vector<std::pair<std::string, std::string>>{{"Файл не найден", "Ошибка"}}));
  EXPECT_EQ(dir.Names(), (Names{"world.bak"}));
}

// A path typed relative to the current folder stays as typed in what the run shows.
TEST(RestoreBackupTest, RelativePathIsShownAsTyped) {
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), "TIMER=1\r\n");
  WriteBytes(dir.File("world.bak"), "TIMER=500\r\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  RecordingWindow window;

  RestoreBackup("world.scp", window);

  std::filesystem::current_path(before);
  EXPECT_TRUE(window.messages.empty());
  ASSERT_FALSE(window.log.empty());
  EXPECT_EQ(window.log.front(), "Восстановление из резервной копии: world.bak...");
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), "TIMER=500\r\n");
}

}  // namespace
}  // namespace tervane

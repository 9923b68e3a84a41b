// The files that keep their backup under a save's own backup name are named before a run, so that
// a person knows one run replaces the other's backup.
#include "backup_sharers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using test::TempFolder;
using test::WriteBytes;

struct SharersCase {
  std::string name;
  std::vector<std::string> beside;  // files beside world.scp; a name ending in "/" is a folder
  std::string named;                // the names the warning gives, or "" for no warning
};

void PrintTo(const SharersCase& c, std::ostream* out) { *out << c.name; }

class SharedBackupTest : public testing::TestWithParam<SharersCase> {};

TEST_P(SharedBackupTest, NamesTheOtherFilesOfTheBackup) {
  const SharersCase& c = GetParam();
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), "TIMER=500\r\n");
  for (const std::string& name : c.beside) {
    if (name.back() == '/') {
      std::filesystem::create_directory(dir.File(name.substr(0, name.size() - 1)));
    } else {
      WriteBytes(dir.File(name), "A=1\r\n");
    }
  }

  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  const std::string warning = SharedBackupWarning(dir.File("world.scp"), *fs);
  const BackupSharers sharers = FindBackupSharers(dir.File("world.scp"), *fs);

  EXPECT_EQ(sharers.backup, "world.bak");
  std::string others;
  for (const std::string& other : sharers.others) others += (others.empty() ? "" : ", ") + other;
  EXPECT_EQ(others, c.named);

  if (c.named.empty()) {
    EXPECT_EQ(warning, "");
  } else {
    EXPECT_EQ(warning, "Внимание: резервную копию world.bak ведёт и другой файл рядом: " + c.named +
                           ". Запуск на одном из них заменяет резервную копию другого.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SharedBackupTest,
    testing::Values(SharersCase{"Alone", {}, ""}, SharersCase{"WithItsBackup", {"world.bak"}, ""},
                    SharersCase{"OtherExtension", {"world.bak", "world.cfg"}, "world.cfg"},
                    SharersCase{"SeveralSorted",
                                {"world.ini", "world", "world.scp.old"},
                                "world, world.ini, world.scp.old"},
                    SharersCase{"OtherBaseNames", {"worlds.scp", "old.world.scp", "world2"}, ""},
                    SharersCase{"AFolderKeepsNoBackup", {"world.d/"}, ""}),
    [](const testing::TestParamInfo<SharersCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tervane

// The warnings before a run are one list for both front ends: the files that share the save's
// backup, and the save's other names (hard links), which keep the former content.
#include "run_warnings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using test::TempFolder;
using test::WriteBytes;

// Files beside world.scp that share world.bak, other names of world.scp made beside it, whether
// the run is given a symbolic link to it, and what it is warned of.
struct WarningsCase {
  std::vector<std::string> sharers;
  int links;
  bool through_link;
  bool warns_of_sharers;
  std::uint64_t other_names;
};

TEST(RunWarningsTest, WarnsOfSharersAndOtherNames) {
  for (const WarningsCase& c :
       {WarningsCase{{}, 0, false, false, 0}, WarningsCase{{"world.cfg"}, 0, false, true, 0},
        WarningsCase{{}, 1, false, false, 1}, WarningsCase{{"world.cfg"}, 2, true, true, 2}}) {
    SCOPED_TRACE(testing::Message() << c.sharers.size() << " sharers, " << c.links << " links");
    TempFolder dir;
    const std::string save = dir.File("world.scp");
    WriteBytes(save, "TIMER=500\r\n");
    for (const std::string& name : c.sharers) WriteBytes(dir.File(name), "A=1\r\n");
    for (int i = 0; i < c.links; ++i) {
      std::filesystem::create_hard_link(
          std::filesystem::u8path(save),
          std::filesystem::u8path(dir.File("link" + std::to_string(i))));
    }
    std::string path = save;
    if (c.through_link) {
      path = dir.File("to world");
      std::error_code error;
      std::filesystem::create_symlink("world.scp", std::filesystem::u8path(path), error);
      if (error) continue;  // no symbolic links here
    }

    const RunWarnings warnings = WarningsBeforeRun(path);

    EXPECT_EQ(!warnings.shared_backup.empty(), c.warns_of_sharers) << warnings.shared_backup;
    EXPECT_EQ(warnings.other_names, c.other_names);
  }
}

TEST(RunWarningsTest, MissingSaveWarnsOfNothing) {
  TempFolder dir;
  const RunWarnings warnings = WarningsBeforeRun(dir.File("missing.scp"));
  EXPECT_EQ(warnings.shared_backup, "");
  EXPECT_EQ(warnings.other_names, 0u);
}

}  // namespace
}  // namespace tervane

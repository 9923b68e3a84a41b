// The warnings before a run are one list for both front ends: the files that share the save's
// backup, and the save's other names (hard links), which keep the former content.
#include "run_warnings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using test::TempFolder;
using test::WriteBytes;

struct WarningsCase {
  std::string name;
  std::vector<std::string> sharers;  // files beside world.scp that share world.bak
  int links;                         // other names of world.scp made beside it
  bool through_link;                 // the run is given a symbolic link to world.scp
  bool warns_of_sharers;
  std::uint64_t other_names;
};

void PrintTo(const WarningsCase& c, std::ostream* out) { *out << c.name; }

class RunWarningsTest : public testing::TestWithParam<WarningsCase> {};

TEST_P(RunWarningsTest, WarnsOfSharersAndOtherNames) {
  const WarningsCase& c = GetParam();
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
    if (error) GTEST_SKIP() << "no symbolic links here";
  }

  const RunWarnings warnings = WarningsBeforeRun(path);

  EXPECT_EQ(!warnings.shared_backup.empty(), c.warns_of_sharers) << warnings.shared_backup;
  EXPECT_EQ(warnings.other_names, c.other_names);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, RunWarningsTest,
    testing::Values(WarningsCase{"Alone", {}, 0, false, false, 0},
                    WarningsCase{"SharedBackup", {"world.cfg"}, 0, false, true, 0},
                    WarningsCase{"OneOtherName", {}, 1, false, false, 1},
                    WarningsCase{"BothThroughALink", {"world.cfg"}, 2, true, true, 2}),
    [](const testing::TestParamInfo<WarningsCase>& param_info) { return param_info.param.name; });

TEST(RunWarningsTest, MissingSaveWarnsOfNothing) {
  TempFolder dir;
  const RunWarnings warnings = WarningsBeforeRun(dir.File("missing.scp"));
  EXPECT_EQ(warnings.shared_backup, "");
  EXPECT_EQ(warnings.other_names, 0u);
}

}  // namespace
}  // namespace tervane

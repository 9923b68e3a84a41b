/*
 * Runs a table of paths through SplitPath and BackupPath, one test per row, comparing the folder,
 * base name and backup path with the row's. In every row the expected backup is folder + base name
 * + ".bak", so the two functions must agree on where the name starts and ends.
 */
#include "backup_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tervane {
namespace {

struct PathCase {
  std::string path;
  // Keeps its closing separator, "\" or "/"; empty when the path has neither, so "C:world.scp"
  // leaves "C:" in the base name.
  std::string folder;
  // Ends at the first "." after the last separator: "world.old.scp" gives "world", and ".scp"
  // gives an empty name.
  std::string base_name;
  std::string backup;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PathCase's namespace for
// a failure to show the path.
void PrintTo(const PathCase& c, std::ostream* out) { *out << testing::PrintToString(c.path); }

class SplitPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(SplitPathTest, SplitsFolderAndBaseName) {
  const PathCase& c = GetParam();
  // Filled beforehand so that an output SplitPath leaves untouched fails even where "" is
  // expected.
  std::string folder = "stale", base_name = "stale";
  SplitPath(c.path, folder, base_name);
  EXPECT_EQ(folder, c.folder);
  EXPECT_EQ(base_name, c.base_name);
  EXPECT_EQ(BackupPath(c.path), c.backup);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SplitPathTest,
    testing::Values(
        PathCase{"C:\\tervane\\save\\tervaneworld.scp", "C:\\tervane\\save\\", "tervaneworld",
                 "C:\\tervane\\save\\tervaneworld.bak"},
        PathCase{"C:\\data\\world", "C:\\data\\", "world", "C:\\data\\world.bak"},
        PathCase{"C:\\data\\world.", "C:\\data\\", "world", "C:\\data\\world.bak"},
        PathCase{"C:\\data\\world.old.scp", "C:\\data\\", "world", "C:\\data\\world.bak"},
        PathCase{"world.scp", "", "world", "world.bak"},
        PathCase{"C:\\data\\.scp", "C:\\data\\", "", "C:\\data\\.bak"},
        PathCase{"C:/data/world.scp", "C:/data/", "world", "C:/data/world.bak"},
        PathCase{"C:world.scp", "", "C:world", "C:world.bak"},
        // A "." in a folder name must not move the backup out of the file's folder.
        PathCase{"C:\\my.data\\world.scp", "C:\\my.data\\", "world", "C:\\my.data\\world.bak"},
        PathCase{"C:\\Users\\john.smith\\saves\\world.scp", "C:\\Users\\john.smith\\saves\\",
                 "world", "C:\\Users\\john.smith\\saves\\world.bak"},
        PathCase{".\\world.scp", ".\\", "world", ".\\world.bak"},
        PathCase{"..\\saves\\world.scp", "..\\saves\\", "world", "..\\saves\\world.bak"},
        PathCase{"/home/a.b/saves/world.scp", "/home/a.b/saves/", "world",
                 "/home/a.b/saves/world.bak"},
        PathCase{"C:\\mixed/sep\\w.scp", "C:\\mixed/sep\\", "w", "C:\\mixed/sep\\w.bak"},
        // A file named one space keeps its own name, like any other.
        PathCase{"", "", "", ".bak"}, PathCase{" ", "", " ", " .bak"},
        PathCase{"  ", "", "  ", "  .bak"}));

}  // namespace
}  // namespace tervane

#include "file_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "file_bytes.h"
#include "temp_folder.h"
#endif

namespace tervane {
namespace {

using namespace std::string_literals;

constexpr std::string_view kWindows = "\\/";
constexpr std::string_view kPosix = "/";

struct PathCase {
  std::string_view separators;
  std::string path;
  std::string folder;
  std::string base_name;
};

void PrintTo(const PathCase& c, std::ostream* out) {
  *out << (c.separators == kPosix ? "posix " : "windows ") << testing::PrintToString(c.path);
}

class SplitPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(SplitPathTest, SplitsFolderAndBaseName) {
  const PathCase& c = GetParam();
  std::string folder = "stale", base_name = "stale";
  SplitPathAt(c.path, c.separators, folder, base_name);
  EXPECT_EQ(folder, c.folder);
  EXPECT_EQ(base_name, c.base_name);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SplitPathTest,
    testing::Values(
        PathCase{kWindows, "C:\\tervane\\save\\tervaneworld.scp", "C:\\tervane\\save\\",
                 "tervaneworld"},
        PathCase{kWindows, "C:\\data\\world", "C:\\data\\", "world"},
        PathCase{kWindows, "C:\\data\\world.", "C:\\data\\", "world"},
        PathCase{kWindows, "C:\\data\\world.old.scp", "C:\\data\\", "world"},
        PathCase{kWindows, "world.scp", "", "world"},
        PathCase{kWindows, "C:\\data\\.scp", "C:\\data\\", ""},
        PathCase{kWindows, "C:/data/world.scp", "C:/data/", "world"},
        // Relative to drive C's current folder: the backup and the work names go there too.
        PathCase{kWindows, "C:world.scp", "C:", "world"},
        PathCase{kWindows, "c:world", "c:", "world"},
        // A "." in a folder name must not move the backup out of the file's folder.
        PathCase{kWindows, "C:\\my.data\\world.scp", "C:\\my.data\\", "world"},
        PathCase{kWindows, "C:\\Users\\john.smith\\saves\\world.scp",
                 "C:\\Users\\john.smith\\saves\\", "world"},
        PathCase{kWindows, ".\\world.scp", ".\\", "world"},
        PathCase{kWindows, "..\\saves\\world.scp", "..\\saves\\", "world"},
        PathCase{kWindows, "C:\\mixed/sep\\w.scp", "C:\\mixed/sep\\", "w"},
        PathCase{kWindows, "", "", ""},
        PathCase{kPosix, "/home/a.b/saves/world.scp", "/home/a.b/saves/", "world"},
        // On POSIX a "\" is part of a name, and "C:" is no drive.
        PathCase{kPosix, "back\\slash.scp", "", "back\\slash"},
        PathCase{kPosix, "/home/u/back\\slash.scp", "/home/u/", "back\\slash"},
        PathCase{kPosix, "dir\\.\\world.scp", "", "dir\\"},
        PathCase{kPosix, "C:world.scp", "", "C:world"}, PathCase{kPosix, "world.scp", "", "world"},
        // A file named one space keeps its own name, like any other.
        PathCase{kPosix, " ", "", " "}, PathCase{kPosix, "  ", "", "  "},
        PathCase{kPosix, "", "", ""}));

TEST(BackupPathTest, IsTheBaseNameWithBakInTheFilesFolder) {
  EXPECT_EQ(BackupPath("saves/world.old.scp"), "saves/world.bak");
  EXPECT_EQ(BackupPath(""), ".bak");
  EXPECT_EQ(BackupPath(" "), " .bak");
}

// The repair of a swap cut off at another spelling of the save's folder names the save in the
// spelling of its backup's resolved path: the one the cut-off run named its work files from.
TEST(InFolderOfTest, TakesTheFolderOfOneAndTheNameOfTheOther) {
  struct Case {
    const char* beside;
    const char* path;
    const char* expected;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"C:\\games\\save\\world.bak", "S:\\save\\world.scp", "C:\\games\\save\\world.scp"},
      {"\\\\server\\share\\world.bak", "Z:\\world.old.scp", "\\\\server\\share\\world.old.scp"},
      {"C:\\games\\world.bak", "world.scp", "C:\\games\\world.scp"},
      {"C:\\games\\world.bak", "C:world.scp", "C:\\games\\world.scp"},
  };
#else
  const Case cases[] = {
      {"/real/save/world.bak", "/alias/save/world.scp", "/real/save/world.scp"},
      {"/real/world.bak", "world.scp", "/real/world.scp"},
      {"world.bak", "/alias/world.scp", "world.scp"},
  };
#endif
  for (const Case& c : cases) EXPECT_EQ(InFolderOf(c.beside, c.path), c.expected) << c.path;
}

// The hex digits that tell one file's work names from another's.
std::string Stem(const WorkNames& names) {
  const std::size_t start = names.temp.rfind("~tervane-");
  return start == std::string::npos ? names.temp : names.temp.substr(start);
}

TEST(WorkNamesTest, LieInTheGivenFolderAndDifferOnlyInTheirExtension) {
  const WorkNames names = WorkNamesIn("C:\\saves\\", "C:\\SAVES\\WORLD.SCP");
  ASSERT_EQ(names.temp.size(), std::string("C:\\saves\\~tervane-0123456789abcdef.tmp").size());
  EXPECT_EQ(names.temp.rfind("C:\\saves\\~tervane-", 0), 0u);
  EXPECT_EQ(names.temp.substr(names.temp.size() - 4), ".tmp");
  EXPECT_EQ(names.aside, names.temp.substr(0, names.temp.size() - 4) + ".old");
  EXPECT_EQ(names.temp.find_first_not_of("0123456789abcdef", 18), names.temp.size() - 4);
}

struct KeyPair {
  std::string first;
  std::string second;
  bool same;
};

void PrintTo(const KeyPair& c, std::ostream* out) {
  *out << testing::PrintToString(c.first) << (c.same ? " == " : " != ")
       << testing::PrintToString(c.second);
}

class WorkNamesInTest : public testing::TestWithParam<KeyPair> {};

// The names come from the key alone, and every byte of it counts.
TEST_P(WorkNamesInTest, AreTheSameExactlyForTheSameKey) {
  const KeyPair& c = GetParam();
  EXPECT_EQ(Stem(WorkNamesIn("a/", c.first)) == Stem(WorkNamesIn("b/", c.second)), c.same);
}

INSTANTIATE_TEST_SUITE_P(Keys, WorkNamesInTest,
                         testing::Values(KeyPair{"save.scp", "save.scp", true},
                                         KeyPair{"save.scp", "SAVE.scp", false},
                                         KeyPair{"save.scp", "save.scq", false},
                                         KeyPair{"save.scp", "save.scp ", false},
                                         KeyPair{"", "", true}, KeyPair{"", "\0"s, false},
                                         KeyPair{"\xd0\xb0.scp", "\xd0\x90.scp", false}));

#ifndef _WIN32
struct PosixNameCase {
  std::string first;
  std::string second;
  bool same;  // the same work names, in the same folder
};

void PrintTo(const PosixNameCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.first) << (c.same ? " == " : " != ")
       << testing::PrintToString(c.second);
}

class PosixWorkNamesTest : public testing::TestWithParam<PosixNameCase> {};

// On POSIX two names are one file only where they are the same bytes in the same folder; a "\" is
// part of the name.
TEST_P(PosixWorkNamesTest, BelongToOneFileName) {
  const PosixNameCase& c = GetParam();
  const WorkNames first = WorkNamesFor(c.first), second = WorkNamesFor(c.second);
  EXPECT_EQ(first.temp == second.temp, c.same);
  EXPECT_EQ(first.aside == second.aside, c.same);
}

INSTANTIATE_TEST_SUITE_P(Names, PosixWorkNamesTest,
                         testing::Values(PosixNameCase{"saves/save.scp", "saves/save.scp", true},
                                         PosixNameCase{"saves/save.scp", "saves/SAVE.scp", false},
                                         PosixNameCase{"saves/save.scp", "saves/Save.Scp", false},
                                         PosixNameCase{"saves/\xd1\x81.scp", "saves/\xd0\xa1.scp",
                                                       false},
                                         PosixNameCase{"saves/save.scp", "other/save.scp", false},
                                         PosixNameCase{"save.scp", "save.scp.", false}));

TEST(PosixWorkNamesTest, KeepABackslashInTheNameAndLieInTheFilesFolder) {
  const WorkNames names = WorkNamesFor("saves/back\\slash.scp");
  EXPECT_EQ(names.temp.rfind("saves/~tervane-", 0), 0u);
  EXPECT_EQ(WorkNameKey("saves/back\\slash.scp"), "back\\slash.scp");
  EXPECT_EQ(BackupPath("saves/back\\slash.scp"), "saves/back\\slash.bak");
  EXPECT_NE(Stem(names), Stem(WorkNamesFor("saves/slash.scp")));
}
#endif

#ifdef _WIN32
// Every spelling by which Windows reaches one file gives the file's own work names, and another
// file never gets them.
TEST(WindowsWorkNamesTest, AreTheSameForEverySpellingOfOneFileOnly) {
  test::TempFolder dir;
  const std::string folder = dir.File("");
  test::WriteBytes(dir.File("save.scp"), "x");
  test::WriteBytes(dir.File("\xd1\x81\xd0\xb5\xd0\xb9\xd0\xb2.scp"), "x");
  std::string upper = folder;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string slashed = folder;
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  // Drive-relative: the drive's current folder is the test's folder.
  wchar_t former[MAX_PATH];
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, former), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.path().c_str()));
  const std::string drive_relative = folder.substr(0, 2) + "save.scp";
  const std::string key = WorkNameKey(folder + "save.scp");
  const std::vector<std::string> same = {upper + "SAVE.SCP",     folder + "Save.Scp.",
                                         folder + "save.scp  ",  folder + "save.scp. .",
                                         folder + ".\\save.scp", folder + "x\\..\\save.scp",
                                         slashed + "save.scp",   "\\\\?\\" + folder + "save.scp",
                                         drive_relative,         "save.scp"};
  const std::vector<std::string> other = {folder + "save.scq", folder + "save2.scp",
                                          folder + "x\\save.scp"};
  std::vector<std::string> keys;
  for (const std::string& path : same) keys.push_back(WorkNameKey(path));
  std::vector<std::string> other_keys;
  for (const std::string& path : other) other_keys.push_back(WorkNameKey(path));
  const std::string cyrillic = WorkNameKey(folder + "\xd1\x81\xd0\xb5\xd0\xb9\xd0\xb2.scp");
  const std::string cyrillic_upper = WorkNameKey(upper + "\xd0\xa1\xd0\x95\xd0\x99\xd0\x92.SCP");
  const std::string drive_relative_temp = WorkNamesFor(drive_relative).temp;
  ::SetCurrentDirectoryW(former);
  for (std::size_t i = 0; i < same.size(); ++i) EXPECT_EQ(keys[i], key) << same[i];
  for (std::size_t i = 0; i < other.size(); ++i) EXPECT_NE(other_keys[i], key) << other[i];
  EXPECT_EQ(cyrillic, cyrillic_upper);
  EXPECT_NE(cyrillic, key);
  // The names lie in the folder as given, for the drive-relative path on its drive.
  EXPECT_EQ(drive_relative_temp, folder.substr(0, 2) + Stem(WorkNamesFor(folder + "save.scp")));
}
#endif

}  // namespace
}  // namespace tervane

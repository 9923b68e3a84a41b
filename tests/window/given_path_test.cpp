// A save handed to the program: the first argument of its command line fills FilePath at start,
// and so does a file dropped on its window; neither starts a run, and a drop during a run is
// ignored.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app_driver.h"

namespace tervane::window_test {
namespace {

struct ArgumentCase {
  const char* name;
  std::wstring arguments;  // after the program's name, as they stand on the command line
  std::wstring file_path;  // what FilePath shows then
};

void PrintTo(const ArgumentCase& test, std::ostream* out) { *out << test.name; }

std::wstring LongPath() {
  std::wstring path = L"C:\\saves";
  while (path.size() < 300) path += L"\\a folder with a long name";
  return path + L"\\world.scp";
}

class CommandLineTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(CommandLineTest, FirstArgumentFillsFilePathAndStartsNothing) {
  const ArgumentCase& test = GetParam();
  AppProcess app(L"", test.arguments);
  EXPECT_EQ(TextOf(app.controls().FilePath), test.file_path);
  // Everything else is as at any start.
  EXPECT_EQ(TextOf(app.controls().ChLineOn), L"TIMER");
  EXPECT_EQ(TextOf(app.controls().ProgressInfo), L"");
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"0");
  EXPECT_EQ(app.Focus(), app.controls().StartB);
  EXPECT_TRUE(app.OpenBoxes().empty()) << "a box opened at start";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    testing::Values(
        ArgumentCase{"Plain", L"C:\\saves\\world.scp", L"C:\\saves\\world.scp"},
        ArgumentCase{"QuotedWithSpaces", L"\"C:\\my saves\\old world.scp\"",
                     L"C:\\my saves\\old world.scp"},
        ArgumentCase{"Cyrillic", L"\"C:\\сохранения\\мир.scp\"", L"C:\\сохранения\\мир.scp"},
        ArgumentCase{"Long", L"\"" + LongPath() + L"\"", LongPath()},
        // Only the first argument counts; unquoted spaces end it.
        ArgumentCase{"SeveralArguments", L"C:\\first.scp \"C:\\second one.scp\" third",
                     L"C:\\first.scp"},
        ArgumentCase{"SpacesWithoutQuotes", L"C:\\my saves\\world.scp", L"C:\\my"},
        // Windows' rules: \" is a quote inside the argument, \\ before a quote one backslash.
        ArgumentCase{"EscapedQuote", L"\"C:\\odd\\\"name\\\".scp\"", L"C:\\odd\"name\".scp"},
        ArgumentCase{"EmptyQuotes", L"\"\"", L""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class DropTest : public testing::Test {
 protected:
  // Drops paths on the window; true once FilePath shows the first of them.
  bool DropFills(const std::vector<std::wstring>& paths) {
    app_.PostDroppedFiles(paths);
    return WaitUntil([&] { return TextOf(app_.controls().FilePath) == paths.front(); });
  }
  std::wstring FilePathText() const { return TextOf(app_.controls().FilePath); }

  AppProcess app_;
};

TEST_F(DropTest, DroppedFileFillsFilePathAndStartsNothing) {
  EXPECT_TRUE(DropFills({L"C:\\dropped saves\\мир.scp"})) << "FilePath shows " << FilePathText();
  app_.WaitUntilIdle();
  EXPECT_TRUE(app_.OpenBoxes().empty()) << "the drop opened a box";
  EXPECT_EQ(TextOf(app_.controls().ProgressInfo), L"");
}

TEST_F(DropTest, OfSeveralDroppedFilesTheFirstCounts) {
  EXPECT_TRUE(
      DropFills({L"C:\\saves\\first.scp", L"C:\\saves\\second.scp", L"C:\\saves\\third.scp"}))
      << "FilePath shows " << FilePathText();
}

TEST_F(DropTest, DropReplacesWhatWasTyped) {
  SetText(app_.controls().FilePath, L"typed");
  EXPECT_TRUE(DropFills({L"C:\\saves\\world.scp"})) << "FilePath shows " << FilePathText();
  EXPECT_TRUE(DropFills({L"C:\\saves\\other.scp"})) << "FilePath shows " << FilePathText();
}

TEST_F(DropTest, DropWhileARunShowsItsBoxIsIgnored) {
  TempFolder folder;
  const std::wstring missing = folder.File(L"absent.scp");
  SetText(app_.controls().FilePath, missing);
  const std::optional<MessageBoxView> box = app_.Run();
  ASSERT_TRUE(box.has_value()) << "no box for a missing file";
  ASSERT_FALSE(::IsWindowEnabled(app_.controls().FilePath)) << "the run is not on";

  // The box's own message loop hands the drop to the window while the run is still on: posted
  // messages come in order, so the drop is taken before the answer closes the box.
  app_.PostDroppedFiles({L"C:\\saves\\dropped.scp"});
  app_.Answer(*box, IDOK);
  app_.WaitUntilIdle();

  EXPECT_EQ(TextOf(app_.controls().FilePath), missing);
  EXPECT_TRUE(::IsWindowEnabled(app_.controls().FilePath));
  // The run is over: a drop counts again.
  EXPECT_TRUE(DropFills({L"C:\\saves\\dropped.scp"})) << "FilePath shows " << FilePathText();
}

}  // namespace
}  // namespace tervane::window_test

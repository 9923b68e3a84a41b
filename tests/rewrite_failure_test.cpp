// Each file-system step of a run made to fail in turn: the file keeps its content, the old backup
// stays, nothing stray is left, and the person is told what failed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "rewrite_run.h"
#include "test_support.h"

namespace tervane {
namespace {

using test::FaultyFileSystem;
using test::ReadBytes;
using test::RecordingWindow;
using test::Step;
using test::TempDir;
using test::WriteBytes;
using Names = std::vector<std::string>;

constexpr int kLast = -1;  // the step's last call in an undisturbed run

// About 3.5 MB, so that the run reads and writes several 1 MiB blocks.
std::string LargeSave() {
  std::string text;
  for (int i = 0; text.size() < 3'500'000; ++i) {
    text += "[SECTION " + std::to_string(i) +
            "]\r\n; comment\r\nNAME=value\r\nTIMER=" + std::to_string(i % 300) + "\r\n";
  }
  return text;
}

struct FailureCase {
  std::string name;
  Step step;
  int nth;
  std::string what;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class RunFailureTest : public testing::TestWithParam<FailureCase> {
 protected:
  // How often the step is taken in a run that nothing disturbs.
  static int CountCalls(Step step) {
    TempDir dir;
    WriteBytes(dir.File("world.scp"), LargeSave());
    WriteBytes(dir.File("world.bak"), "old backup");
    FaultyFileSystem fs(step, 0);
    RecordingWindow window;
    FileExecute(dir.File("world.scp"), window, fs);
    return fs.calls();
  }
};

TEST_P(RunFailureTest, KeepsFileAndOldBackupAndTellsWhatFailed) {
  const FailureCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("world.scp");
  const std::string original = LargeSave();
  WriteBytes(path, original);
  WriteBytes(dir.File("world.bak"), "old backup");
  FaultyFileSystem fs(c.step, c.nth == kLast ? CountCalls(c.step) : c.nth);
  RecordingWindow window;

  FileExecute(path, window, fs);

  ASSERT_TRUE(fs.fired());
  EXPECT_TRUE(ReadBytes(path) == original) << "the file was changed";
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "old backup");
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  const std::string text = c.what + " (injected fault). Файл оставлен без изменений.";
  EXPECT_EQ(window.messages, (std::vector<std::pair<std::string, std::string>>{{text, "Ошибка"}}));
  ASSERT_FALSE(window.log.empty());
  EXPECT_EQ(window.log.back(), text);
  EXPECT_EQ(window.enable_calls, 1);
  EXPECT_EQ(window.events.back(), "enable");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RunFailureTest,
    testing::Values(
        FailureCase{"OpenInput", Step::kOpenRead, 2, "Не удалось открыть файл для чтения"},
        FailureCase{"CreateOutput", Step::kCreateNew, 1, "Не удалось создать временный файл"},
        FailureCase{"FirstRead", Step::kRead, 1, "Не удалось прочитать файл"},
        FailureCase{"ReadInTheMiddle", Step::kRead, 2, "Не удалось прочитать файл"},
        FailureCase{"ReadAtTheEnd", Step::kRead, kLast, "Не удалось прочитать файл"},
        FailureCase{"FirstWrite", Step::kWrite, 1, "Не удалось записать новый файл"},
        FailureCase{"LastWrite", Step::kWrite, kLast, "Не удалось записать новый файл"},
        FailureCase{"FlushAndClose", Step::kCommit, 1, "Не удалось записать новый файл"},
        FailureCase{"MoveOldBackupAside", Step::kRename, 1,
                    "Не удалось заменить старую резервную копию"},
        FailureCase{"SwapIn", Step::kReplace, 1,
                    "Не удалось создать резервную копию и заменить файл"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(RunFailureTest, FailedOpenTestSaysNotFound) {
  TempDir dir;
  WriteBytes(dir.File("world.scp"), "TIMER=500\r\n");
  FaultyFileSystem fs(Step::kOpenRead, 1);
  RecordingWindow window;

  FileExecute(dir.File("world.scp"), window, fs);

  EXPECT_EQ(window.messages,
            (std::vector<std::pair<std::string, std::string>>{{"Файл не найден", "Ошибка"}}));
  EXPECT_TRUE(window.log.empty());
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), "TIMER=500\r\n");
  EXPECT_EQ(dir.Names(), (Names{"world.scp"}));
}

// The run has succeeded when only the removal of the old backup fails: it says which file is left.
TEST(RunFailureTest, OldBackupThatCannotBeRemovedIsNamedInTheLog) {
  TempDir dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  WriteBytes(dir.File("world.bak"), "old backup");
  FaultyFileSystem fs(Step::kRemove, 1);
  RecordingWindow window;

  FileExecute(path, window, fs);

  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=500\r\n");
  EXPECT_TRUE(window.messages.empty());
  const Names names = dir.Names();
  ASSERT_EQ(names.size(), 3u);
  const std::string leftover = names[2];  // sorted after world.bak and world.scp
  EXPECT_EQ(leftover.rfind("~tervane-", 0), 0u);
  EXPECT_EQ(ReadBytes(dir.File(leftover)), "old backup");
  EXPECT_EQ(window.log.back(), "Не удалось удалить временный файл: " + dir.File(leftover));
}

}  // namespace
}  // namespace tervane

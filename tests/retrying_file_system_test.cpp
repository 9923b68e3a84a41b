// Other programs holding a file for a moment: each step of a run that the system refuses for a
// while is tried again, the log says once that the run waits, and a step refused for too long
// fails as any failure of that step does. A swap that left the file under the backup name gives it
// its name back, or says where it is, and the next run puts it back.
#include "retrying_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "backup_name.h"
#include "engine_fakes.h"
#include "file_bytes.h"
#include "rewrite_run.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using test::FailingCalls;
using test::Fault;
using test::FaultyFileSystem;
using test::ReadBytes;
using test::RecordingProgress;
using test::Step;
using test::TempFolder;
using test::WriteBytes;
using Names = std::vector<std::string>;

constexpr std::string_view kSave = "[WORLD 1]\r\nTIMER=500\r\nGOLD=7\r\n";
constexpr std::string_view kRewritten = "[WORLD 1]\r\nTIMER=1\r\nGOLD=7\r\n";
constexpr std::string_view kOldBackup = "old backup\r\n";
constexpr std::string_view kWaiting = "Файл занят другой программой, ждём...";

struct HeldCase {
  std::string name;
  Step step;
  int nth;
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> WithoutWaiting(std::vector<std::string> log) {
  log.erase(std::remove(log.begin(), log.end(), kWaiting), log.end());
  return log;
}

class HeldFileTest : public testing::TestWithParam<HeldCase> {
 protected:
  void SetUp() override {
    WriteBytes(path_, kSave);
    WriteBytes(backup_, kOldBackup);
  }

  TempFolder dir_;
  const std::string path_ = dir_.File("world.scp");
  const std::string backup_ = dir_.File("world.bak");
};

TEST_P(HeldFileTest, StepRefusedForAMomentIsTriedAgainAndTheRunWorks) {
  const HeldCase& c = GetParam();
  FaultyFileSystem fs(FailingCalls(c.step, c.nth, 3, FsErrc::kTransient));
  RecordingProgress progress;

  EXPECT_EQ(FileExecute(path_, RunSettings{}, progress, fs), RunOutcome::Done(1));

  ASSERT_TRUE(fs.fired());
  EXPECT_EQ(fs.pauses, 3);
  EXPECT_EQ(std::count(progress.log.begin(), progress.log.end(), kWaiting), 1);
  EXPECT_EQ(ReadBytes(path_), kRewritten);
  EXPECT_EQ(ReadBytes(backup_), kSave);
  EXPECT_EQ(dir_.Names(), (Names{"world.bak", "world.scp"}));
}

// Refused on every try for about 5 s, the step fails as one refusal of another kind does.
TEST_P(HeldFileTest, StepRefusedTooLongFailsAsAnyFailureOfIt) {
  const HeldCase& c = GetParam();
  FaultyFileSystem once(FailingCalls(c.step, c.nth, 1, FsErrc::kOther));
  RecordingProgress once_progress;
  const RunOutcome failed_once = FileExecute(path_, RunSettings{}, once_progress, once);
  const Names names_after_once = dir_.Names();
  const std::string file_after_once = ReadBytes(path_);
  const std::string backup_after_once = ReadBytes(backup_);
  WriteBytes(path_, kSave);
  WriteBytes(backup_, kOldBackup);
  for (const std::string& name : dir_.Names()) {
    if (name != "world.scp" && name != "world.bak") std::filesystem::remove(dir_.File(name));
  }

  FaultyFileSystem fs(
      FailingCalls(c.step, c.nth, RetryingFileSystem::kRetries + 1, FsErrc::kTransient));
  RecordingProgress progress;
  const RunOutcome outcome = FileExecute(path_, RunSettings{}, progress, fs);

  ASSERT_TRUE(fs.fired());
  EXPECT_EQ(fs.pauses, RetryingFileSystem::kRetries);
  EXPECT_EQ(outcome, failed_once);
  EXPECT_EQ(WithoutWaiting(progress.log), once_progress.log);
  EXPECT_EQ(dir_.Names(), names_after_once);
  EXPECT_EQ(ReadBytes(path_), file_after_once);
  EXPECT_EQ(ReadBytes(backup_), backup_after_once);
}

INSTANTIATE_TEST_SUITE_P(Steps, HeldFileTest,
                         testing::Values(HeldCase{"OpenTest", Step::kOpenRead, 1},
                                         HeldCase{"OpenInput", Step::kOpenRead, 2},
                                         HeldCase{"IdentifyFile", Step::kIdentify, 1},
                                         HeldCase{"CreateTemp", Step::kCreateNew, 1},
                                         HeldCase{"MoveOldBackupAside", Step::kRename, 1},
                                         HeldCase{"SwapIn", Step::kReplace, 1},
                                         HeldCase{"RemoveOldBackup", Step::kRemove, 1}),
                         [](const testing::TestParamInfo<HeldCase>& param_info) {
                           return param_info.param.name;
                         });

// Another run of this program holding the file is the run's own business, not a moment to wait
// out here: a step answering so fails at once.
TEST(HeldFileTest, OtherRunsClaimIsNotWaitedOutByTheStep) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, kSave);
  WriteBytes(dir.File("world.bak"), kOldBackup);
  FaultyFileSystem fs(FailingCalls(Step::kRename, 1, 1, FsErrc::kBusy));
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kFailed);
  EXPECT_EQ(fs.pauses, 0);
  EXPECT_EQ(std::count(progress.log.begin(), progress.log.end(), kWaiting), 0);
  EXPECT_EQ(ReadBytes(path), kSave);
}

// The system moved the file to the backup name and then could not give the new content its name.
class SwapHalfDoneTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(path_, kSave);
    WriteBytes(backup_, kOldBackup);
  }

  Fault HalfSwap() {
    return Fault{Step::kReplace, 1,
                 [this] {
                   std::filesystem::rename(std::filesystem::u8path(path_),
                                           std::filesystem::u8path(backup_));
                 },
                 false, FsErrc::kSwapHalfDone};
  }

  TempFolder dir_;
  const std::string path_ = dir_.File("world.scp");
  const std::string backup_ = dir_.File("world.bak");
  const WorkNames names_ = WorkNamesFor(path_);
};

TEST_F(SwapHalfDoneTest, FileGetsItsNameBackAndTheSwapIsTriedAgain) {
  FaultyFileSystem fs({HalfSwap()});
  RecordingProgress progress;

  EXPECT_EQ(FileExecute(path_, RunSettings{}, progress, fs), RunOutcome::Done(1));

  ASSERT_TRUE(fs.fired());
  EXPECT_EQ(fs.pauses, 1);
  EXPECT_EQ(ReadBytes(path_), kRewritten);
  EXPECT_EQ(ReadBytes(backup_), kSave);
  EXPECT_EQ(dir_.Names(), (Names{"world.bak", "world.scp"}));
}

TEST_F(SwapHalfDoneTest, FileThatCannotGetItsNameBackIsNamedAndTheNextRunPutsItBack) {
  // Rename's first call moved the old backup aside; its second would give the file its name back.
  FaultyFileSystem fs({HalfSwap(), Fault{Step::kRename, 2}});
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path_, RunSettings{}, progress, fs);

  ASSERT_TRUE(fs.fired());
  const std::string text =
      "Не удалось создать резервную копию и заменить файл (injected fault). Файл цел, но стоит "
      "под именем резервной копии: " +
      backup_ +
      ". Следующий запуск программы вернёт его на место. Старая резервная копия осталась под "
      "именем " +
      names_.aside + ".";
  EXPECT_EQ(outcome, RunOutcome::Failed(text, true));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(path_)));
  EXPECT_EQ(ReadBytes(backup_), kSave);
  EXPECT_EQ(ReadBytes(names_.temp), kRewritten);
  EXPECT_EQ(ReadBytes(names_.aside), kOldBackup);

  RecordingProgress next;
  EXPECT_EQ(FileExecute(path_, RunSettings{}, next), RunOutcome::Done(1));
  ASSERT_FALSE(next.log.empty());
  EXPECT_EQ(
      next.log[0],
      "Файл стоял под именем резервной копии после прерванного запуска, возвращён на место: " +
          path_);
  EXPECT_EQ(ReadBytes(path_), kRewritten);
  EXPECT_EQ(ReadBytes(backup_), kSave);
  EXPECT_EQ(dir_.Names(), (Names{"world.bak", "world.scp"}));
}

}  // namespace
}  // namespace tervane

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

#include "engine_fakes.h"
#include "file_bytes.h"
#include "file_names.h"
#include "rewrite_run.h"
#include "sample_save.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using test::FailingCalls;
using test::Fault;
using test::FaultyFileSystem;
using test::HoldsSaveAndBackup;
using test::kOldBackup;
using test::kRewritten;
using test::kSave;
using test::ReadBytes;
using test::RecordingProgress;
using test::Step;
using test::TempFolder;
using test::WriteBytes;
using Names = std::vector<std::string>;

// The line that says the run waits, before the name of the file it waits for.
constexpr std::string_view kWaiting = "Файл занят другой программой, ждём: ";

bool IsWaiting(const std::string& line) { return line.rfind(kWaiting, 0) == 0; }

struct HeldCase {
  std::string name;
  Step step;
  int nth;
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> WithoutWaiting(std::vector<std::string> log) {
  log.erase(std::remove_if(log.begin(), log.end(), IsWaiting), log.end());
  return log;
}

// A save and its old backup, in a folder of their own.
class HeldFolder : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(path_, kSave);
    WriteBytes(backup_, kOldBackup);
  }

  TempFolder dir_;
  const std::string path_ = dir_.File("world.scp");
  const std::string backup_ = dir_.File("world.bak");
};

class HeldFileTest : public HeldFolder, public testing::WithParamInterface<HeldCase> {};

TEST_P(HeldFileTest, StepRefusedForAMomentIsTriedAgainAndTheRunWorks) {
  const HeldCase& c = GetParam();
  FaultyFileSystem fs(FailingCalls(c.step, c.nth, 3, FsErrc::kTransient));
  RecordingProgress progress;

  EXPECT_EQ(FileExecute(path_, RunSettings{}, progress, fs), RunOutcome::Done(1));

  ASSERT_TRUE(fs.fired());
  EXPECT_EQ(fs.pauses, 3);
  EXPECT_EQ(std::count_if(progress.log.begin(), progress.log.end(), IsWaiting), 1);
  EXPECT_TRUE(HoldsSaveAndBackup(dir_, kRewritten, kSave));
}

// Refused on every try for 5 s, the step fails as one refusal of another kind does.
class HeldTooLongTest : public HeldFileTest {};

TEST_P(HeldTooLongTest, StepRefusedTooLongFailsAsAnyFailureOfIt) {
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

  // One refusal more than the pauses of the wait, where each takes kRetryPause and the tries no
  // time.
  const int pauses = static_cast<int>(RetryingFileSystem::kRetryWait / kRetryPause);
  FaultyFileSystem fs(FailingCalls(c.step, c.nth, pauses + 1, FsErrc::kTransient));
  RecordingProgress progress;
  const RunOutcome outcome = FileExecute(path_, RunSettings{}, progress, fs);

  ASSERT_TRUE(fs.fired());
  EXPECT_EQ(fs.pauses, 100);
  EXPECT_EQ(outcome, failed_once);
  EXPECT_EQ(WithoutWaiting(progress.log), once_progress.log);
  EXPECT_EQ(dir_.Names(), names_after_once);
  EXPECT_EQ(ReadBytes(path_), file_after_once);
  EXPECT_EQ(ReadBytes(backup_), backup_after_once);
}

// Every step that another program's moment can refuse; the open test is below.
const auto kHeldSteps = testing::Values(
    HeldCase{"Claim", Step::kLockRuns, 1}, HeldCase{"ResolveLink", Step::kResolveLink, 1},
    HeldCase{"OpenInput", Step::kOpenRead, 2}, HeldCase{"IdentifyFile", Step::kIdentify, 1},
    // A read that another program's lock on a range of the file refuses (Windows' 33).
    HeldCase{"ReadInput", Step::kRead, 2}, HeldCase{"CheckOwner", Step::kCanKeepOwner, 1},
    HeldCase{"CreateTemp", Step::kCreateNew, 1},
    HeldCase{"CheckOldBackupsName", Step::kCanTakeName, 1},
    HeldCase{"MoveOldBackupAside", Step::kRename, 1}, HeldCase{"SwapIn", Step::kReplace, 1},
    HeldCase{"RemoveOldBackup", Step::kRemove, 1});
const auto kHeldCaseName = [](const testing::TestParamInfo<HeldCase>& param_info) {
  return param_info.param.name;
};

INSTANTIATE_TEST_SUITE_P(Steps, HeldFileTest, kHeldSteps, kHeldCaseName);
INSTANTIATE_TEST_SUITE_P(OpenTest, HeldFileTest,
                         testing::Values(HeldCase{"OpenTest", Step::kOpenRead, 1}), kHeldCaseName);
INSTANTIATE_TEST_SUITE_P(Steps, HeldTooLongTest, kHeldSteps, kHeldCaseName);

// A save that another program holds for the whole wait (a game still running) is reported as not
// found after one wait: the repair of a cut-off swap is not looked for, and waited for, again.
TEST(HeldFileTest, SaveHeldForTheWholeWaitIsNotFoundAfterOneWait) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, kSave);
  FaultyFileSystem fs(FailingCalls(Step::kOpenRead, 1, 1000, FsErrc::kTransient));
  RecordingProgress progress;

  EXPECT_EQ(FileExecute(path, RunSettings{}, progress, fs),
            RunOutcome::Failed("Файл не найден", false));

  EXPECT_EQ(fs.pauses, 100);
  EXPECT_EQ(progress.log, std::vector<std::string>{std::string(kWaiting) + path});
  EXPECT_EQ(ReadBytes(path), kSave);
  EXPECT_EQ(dir.Names(), Names{"world.scp"});
}

// A stop asked for while the run waits for another program: before the new content has the
// file's name the run ends there, with the file, its backup and the folder as they were; after
// it, the stop ends the wait only, and the run reports what it did and what it left.
struct StopCase {
  std::string name;
  Step step;
  int nth;
  bool swapped;  // whether the new content had the name when the stop came
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopAskedOnce : public RecordingProgress {
 public:
  void StillWorking() override {
    RecordingProgress::StillWorking();
    if (asked && !met) {
      met = true;
      throw RunStopped{};
    }
  }
  bool asked = false;
  bool met = false;
};

class StopWhileHeldTest : public HeldFolder, public testing::WithParamInterface<StopCase> {};

TEST_P(StopWhileHeldTest, EndsTheRunOnlyWhereTheFileIsSafe) {
  const StopCase& c = GetParam();
  StopAskedOnce progress;
  std::vector<Fault> faults = FailingCalls(c.step, c.nth, 1000, FsErrc::kTransient);
  faults.front().action = [&progress] { progress.asked = true; };
  FaultyFileSystem fs(faults);

  if (c.swapped) {
    const RunOutcome outcome = FileExecute(path_, RunSettings{}, progress, fs);
    EXPECT_EQ(outcome, RunOutcome::Done(1));
    EXPECT_EQ(ReadBytes(path_), kRewritten);
    EXPECT_EQ(ReadBytes(backup_), kSave);
    const std::string aside = WorkNamesFor(path_).aside;
    EXPECT_EQ(progress.log.back(), "Не удалось удалить временный файл: " + aside);
    EXPECT_EQ(ReadBytes(aside), kOldBackup);
  } else {
    EXPECT_THROW((void)FileExecute(path_, RunSettings{}, progress, fs), RunStopped);
    EXPECT_TRUE(HoldsSaveAndBackup(dir_, kSave, kOldBackup));
  }
  EXPECT_TRUE(progress.met);
  EXPECT_EQ(fs.pauses, 0) << "the stop was not met at the first pause";
}

INSTANTIATE_TEST_SUITE_P(Steps, StopWhileHeldTest,
                         testing::Values(StopCase{"OpenTest", Step::kOpenRead, 1, false},
                                         StopCase{"CreateTemp", Step::kCreateNew, 1, false},
                                         StopCase{"MoveOldBackupAside", Step::kRename, 1, false},
                                         StopCase{"SwapIn", Step::kReplace, 1, false},
                                         StopCase{"RemoveOldBackup", Step::kRemove, 1, true}),
                         [](const testing::TestParamInfo<StopCase>& param_info) {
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
  EXPECT_EQ(std::count_if(progress.log.begin(), progress.log.end(), IsWaiting), 0);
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
  EXPECT_TRUE(HoldsSaveAndBackup(dir_, kRewritten, kSave));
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
  EXPECT_TRUE(HoldsSaveAndBackup(dir_, kRewritten, kSave));
}

// While the name was free, another program (a game saving by rename) put its newer save there:
// that save stays, the file the run read is the backup, and the message says another program
// changed the file, not that the file waits at the backup name for the next run.
TEST_F(SwapHalfDoneTest, NameTakenByAnotherProgramMeanwhileIsSaidSo) {
  Fault half_swap = HalfSwap();
  half_swap.action = [this, move = half_swap.action] {
    move();
    WriteBytes(path_, "TIMER=5\r\n");
  };
  FaultyFileSystem fs({half_swap});
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path_, RunSettings{}, progress, fs);

  ASSERT_TRUE(fs.fired());
  EXPECT_EQ(outcome, RunOutcome::Failed("Файл изменён другой программой во время работы. Файл "
                                        "оставлен таким, каким его оставила та программа. Старая "
                                        "резервная копия осталась под именем " +
                                            names_.aside + ".",
                                        true));
  EXPECT_EQ(ReadBytes(path_), "TIMER=5\r\n");
  EXPECT_EQ(ReadBytes(backup_), kSave);
  EXPECT_EQ(ReadBytes(names_.aside), kOldBackup);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(names_.temp)));
}

}  // namespace
}  // namespace tervane

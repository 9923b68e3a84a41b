// A run cut off at any moment (killed, or the power gone) leaves the disk as it stood at that
// moment. The next run finds what it left, puts it right without losing any copy of the file or
// of its backup, says so in its log, and then works as if the cut-off run had either not begun or
// finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dry_run_file_system.h"
#include "engine_fakes.h"
#include "file_bytes.h"
#include "file_names.h"
#include "retrying_file_system.h"
#include "rewrite_run.h"
#include "run_claim.h"
#include "run_files.h"
#include "sample_save.h"
#include "temp_folder.h"

namespace tervane {
namespace {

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

// What the cut-off run did right before it was cut off, beyond the calls it made.
enum class HalfStep {
  kNone,
  kBackupLinkedAside,   // moving the old backup aside: its new name made, its old one not yet gone
  kFileLinkedAsBackup,  // swapping in: the file's backup name made, the new content not yet in
  kFileMovedToBackup    // swapping in where there are no hard links (Windows): the file renamed
};

struct CutCase {
  std::string name;
  Step step;  // the run is cut off at this call, before it does anything
  int nth;
  HalfStep half_step;
  bool swapped;             // the cut-off run had already swapped its new content in
  std::string found_start;  // how the next run's first log line begins, or "" for none
  RunState left;            // the state the cut-off run left its files in
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

void Link(const std::string& from, const std::string& to) {
  std::filesystem::create_hard_link(std::filesystem::u8path(from), std::filesystem::u8path(to));
}

// The contents of the folder, so that a test can tell that no copy was lost.
std::vector<std::string> Contents(const TempFolder& dir) {
  std::vector<std::string> contents;
  for (const std::string& name : dir.Names()) contents.push_back(ReadBytes(dir.File(name)));
  return contents;
}

bool Holds(const std::vector<std::string>& contents, std::string_view content) {
  return std::find(contents.begin(), contents.end(), content) != contents.end();
}

// A run's files at path, claimed as a run claims them, on the machine's own file system.
struct ClaimedRunFiles {
  explicit ClaimedRunFiles(const std::string& path) {
    ClaimFile(path, fs, progress, lock, claimed);
  }
  std::unique_ptr<FileSystem> real = MakeSystemFileSystem();
  RecordingProgress progress;
  RetryingFileSystem fs{*real, progress};
  std::unique_ptr<RunLock> lock;
  ClaimedFile claimed;
  RunFiles files{fs, progress, claimed};
};

class CutOffRunTest : public testing::TestWithParam<CutCase> {
 protected:
  void SetUp() override {
    WriteBytes(path_, kSave);
    WriteBytes(backup_, kOldBackup);
  }

  FaultyFileSystem CutOff() {
    const CutCase& c = GetParam();
    const WorkNames names = WorkNamesFor(path_);
    std::function<void()> half_step;
    if (c.half_step == HalfStep::kBackupLinkedAside)
      half_step = [this, names] { Link(backup_, names.aside); };
    if (c.half_step == HalfStep::kFileLinkedAsBackup) half_step = [this] { Link(path_, backup_); };
    if (c.half_step == HalfStep::kFileMovedToBackup) {
      half_step = [this] {
        std::filesystem::rename(std::filesystem::u8path(path_), std::filesystem::u8path(backup_));
      };
    }
    return FaultyFileSystem(std::vector<Fault>{{c.step, c.nth, half_step, true}});
  }

  // Checks what the next run says it found: its first log line, and no such line for a clean disk.
  static void ExpectFoundLine(const RecordingProgress& next, const std::string& first_line_start) {
    ASSERT_FALSE(next.log.empty());
    if (first_line_start.empty()) {
      EXPECT_EQ(next.log[0].find("прерванн"), std::string::npos) << next.log[0];
    } else {
      EXPECT_EQ(next.log[0].rfind(first_line_start, 0), 0u) << next.log[0];
    }
  }

  TempFolder dir_;
  const std::string path_ = dir_.File("world.scp");
  const std::string backup_ = dir_.File("world.bak");
};

TEST_P(CutOffRunTest, NextRewriteRepairsAndWorks) {
  const CutCase& c = GetParam();
  {
    FaultyFileSystem cut = CutOff();
    RecordingProgress progress;
    // Whatever the cut-off run thought of its end, the disk is what it left.
    static_cast<void>(FileExecute(path_, RunSettings{}, progress, cut));
    ASSERT_TRUE(cut.fired());
  }
  const std::vector<std::string> left = Contents(dir_);
  EXPECT_TRUE(Holds(left, kOldBackup) || c.swapped) << "the old backup is gone";
  EXPECT_TRUE(Holds(left, c.swapped ? kRewritten : kSave)) << "the save is gone";

  RecordingProgress next;
  const RunOutcome outcome = FileExecute(path_, RunSettings{}, next);

  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kDone) << outcome.text;
  ExpectFoundLine(next, c.found_start);
  // After a swap the next run changes no byte, so the backup keeps the original.
  EXPECT_TRUE(HoldsSaveAndBackup(dir_, kRewritten, kSave));
}

// The preview knows the repair: after each cut-off it ends as the run would, and writes nothing.
TEST_P(CutOffRunTest, PreviewEndsAsTheRunWould) {
  {
    FaultyFileSystem cut = CutOff();
    RecordingProgress progress;
    static_cast<void>(FileExecute(path_, RunSettings{}, progress, cut));
    ASSERT_TRUE(cut.fired());
  }
  const Names names_left = dir_.Names();
  const std::vector<std::string> left = Contents(dir_);
  const std::unique_ptr<FileSystem> real = MakeSystemFileSystem();
  DryRunFileSystem preview(*real);
  RecordingProgress previewed;

  const RunOutcome previewed_outcome = FileExecute(path_, RunSettings{}, previewed, preview);

  EXPECT_EQ(dir_.Names(), names_left);
  EXPECT_EQ(Contents(dir_), left);
  RecordingProgress next;
  const RunOutcome outcome = FileExecute(path_, RunSettings{}, next);
  EXPECT_EQ(previewed_outcome, outcome) << previewed_outcome.text;
  EXPECT_EQ(previewed.log, next.log);
}

TEST_P(CutOffRunTest, NextRestoreRepairsAndWorks) {
  const CutCase& c = GetParam();
  {
    FaultyFileSystem cut = CutOff();
    RecordingProgress progress;
    static_cast<void>(RestoreBackup(path_, progress, cut));
    ASSERT_TRUE(cut.fired());
  }
  const std::vector<std::string> left = Contents(dir_);
  EXPECT_TRUE(Holds(left, kOldBackup)) << "the backup is gone";
  EXPECT_TRUE(Holds(left, kSave)) << "the save is gone";

  RecordingProgress next;
  const RunOutcome outcome = RestoreBackup(path_, next);

  EXPECT_EQ(outcome, RunOutcome::Done(0));
  ExpectFoundLine(next, c.found_start);
  EXPECT_EQ(dir_.Names(), (Names{"world.bak", "world.scp"}));
  // Two restores undo each other; one that was cut off before its swap did nothing.
  EXPECT_EQ(ReadBytes(path_), c.swapped ? kSave : kOldBackup);
  EXPECT_EQ(ReadBytes(backup_), c.swapped ? kOldBackup : kSave);
}

// In a run on a small file that nothing disturbs: Identify is called for the file, the backup, the
// set-aside and the temporary name, then for the backup and the file at the swap; the first
// Remove is that of the set-aside old backup after the swap; Describe comes once at the opening
// and once after the flush.
INSTANTIATE_TEST_SUITE_P(
    Moments, CutOffRunTest,
    testing::Values(
        CutCase{"BeforeTheTemporaryFile", Step::kCreateNew, 1, HalfStep::kNone, false, "",
                RunState::kNotBegun},
        CutCase{"WhileWriting", Step::kWrite, 1, HalfStep::kNone, false,
                "Найден временный файл прерванного запуска", RunState::kTempMade},
        CutCase{"AfterTheFlush", Step::kDescribe, 2, HalfStep::kNone, false,
                "Найден временный файл прерванного запуска", RunState::kTempMade},
        CutCase{"WhileTheOldBackupStepsAside", Step::kRename, 1, HalfStep::kBackupLinkedAside,
                false, "Найдено лишнее имя резервной копии", RunState::kBackupHalfAside},
        CutCase{"OldBackupAside", Step::kReplace, 1, HalfStep::kNone, false,
                "Найдена резервная копия, отложенная прерванным запуском", RunState::kBackupAside},
        CutCase{"InsideTheSwap", Step::kReplace, 1, HalfStep::kFileLinkedAsBackup, false,
                "Резервная копия оказалась вторым именем самого файла",
                RunState::kSaveLinkedAtBackup},
        CutCase{"InsideTheSwapWithoutHardLinks", Step::kReplace, 1, HalfStep::kFileMovedToBackup,
                false, "Файл стоял под именем резервной копии после прерванного запуска",
                RunState::kSaveAtBackupName},
        CutCase{"AfterTheSwap", Step::kRemove, 1, HalfStep::kNone, true,
                "Найдена старая резервная копия, которую прерванный запуск уже заменил",
                RunState::kSwapped}),
    [](const testing::TestParamInfo<CutCase>& param_info) { return param_info.param.name; });

// What the next run sees after the claim is the state the cut-off run was in; the save under the
// backup name is seen, and put right, before the claim, as the save's own name is free.
TEST_P(CutOffRunTest, NextRunObservesTheStateItWasCutOffIn) {
  const CutCase& c = GetParam();
  if (c.left == RunState::kSaveAtBackupName) GTEST_SKIP() << "seen before the claim";
  {
    FaultyFileSystem cut = CutOff();
    RecordingProgress progress;
    static_cast<void>(FileExecute(path_, RunSettings{}, progress, cut));
    ASSERT_TRUE(cut.fired());
  }
  ClaimedRunFiles next(path_);

  EXPECT_EQ(next.files.ObserveCutOffRun(), c.left);
  EXPECT_EQ(next.files.state(), RunState::kNotBegun);
}

// A move that the run's states do not have is this program's fault, and fails loudly.
TEST(RunFilesTest, MoveTheStatesDoNotHaveThrows) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, kSave);
  ClaimedRunFiles run(path);

  EXPECT_THROW(run.files.Swapped(), std::logic_error);
  EXPECT_THROW(static_cast<void>(run.files.Repair()), std::logic_error);
  EXPECT_EQ(run.files.state(), RunState::kNotBegun);
  EXPECT_EQ(dir.Names(), (Names{"world.scp"}));
}

#ifndef _WIN32
// A symbolic link at the backup name, cut off while stepping aside: its second name (a hard link
// of the link itself) is a leftover like a regular file's, and the file the link leads to is left
// alone.
TEST(CutOffRunTest, LinkAtTheBackupNameCutOffWhileSteppingAsideIsRepaired) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, kSave);
  WriteBytes(dir.File("elsewhere.txt"), kOldBackup);
  std::filesystem::create_symlink("elsewhere.txt", std::filesystem::u8path(dir.File("world.bak")));
  Link(dir.File("world.bak"), WorkNamesFor(path).aside);
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  EXPECT_EQ(outcome, RunOutcome::Done(1)) << outcome.text;
  ASSERT_FALSE(progress.log.empty());
  EXPECT_EQ(progress.log[0].rfind("Найдено лишнее имя резервной копии", 0), 0u) << progress.log[0];
  EXPECT_EQ(dir.Names(), (Names{"elsewhere.txt", "world.bak", "world.scp"}));
  EXPECT_EQ(ReadBytes(path), kRewritten);
  EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::u8path(dir.File("world.bak"))));
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), kSave);
  EXPECT_EQ(ReadBytes(dir.File("elsewhere.txt")), kOldBackup);
}
#endif

// An old backup that a cut-off run had already replaced, beside a temporary file that a later run
// cut off while writing left: the next run removes both, in the table's order.
TEST(CutOffRunTest, ReplacedOldBackupAndTemporaryFileAreBothRemoved) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  const WorkNames names = WorkNamesFor(path);
  WriteBytes(path, kSave);
  WriteBytes(dir.File("world.bak"), kOldBackup);
  WriteBytes(names.aside, "the backup before it\r\n");
  WriteBytes(names.temp, "half writ");
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  EXPECT_EQ(outcome, RunOutcome::Done(1)) << outcome.text;
  ASSERT_GE(progress.log.size(), 2u);
  EXPECT_EQ(progress.log[0].rfind("Найдена старая резервная копия", 0), 0u) << progress.log[0];
  EXPECT_EQ(progress.log[1].rfind("Найден временный файл", 0), 0u) << progress.log[1];
  EXPECT_TRUE(HoldsSaveAndBackup(dir, kRewritten, kSave));
}

// A second name of the file at the backup name that no run of this program left (no temporary
// file beside it) is the person's own: it is not removed, and the run refuses as before.
TEST(CutOffRunTest, SecondNameWithoutTemporaryFileIsRefused) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, kSave);
  Link(path, dir.File("world.bak"));
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  ASSERT_EQ(outcome.kind, RunOutcome::Kind::kFailed);
  EXPECT_EQ(outcome.text.rfind("Резервная копия получила бы имя самого файла", 0), 0u);
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  EXPECT_EQ(ReadBytes(path), kSave);
}

// Another run's claim on the file, held on a thread of its own (a claim belongs to its thread on
// Windows) until released.
class OtherRun {
 public:
  explicit OtherRun(const std::string& path) {
    std::promise<void> taken;
    holder_ = std::thread([this, path, &taken] {
      std::unique_ptr<RunLock> lock;
      FileInfo locked;
      const FsStatus status = MakeSystemFileSystem()->LockRuns(path, lock, locked);
      taken.set_value();
      if (status.ok()) released_.get_future().wait();
    });
    taken.get_future().wait();
  }
  ~OtherRun() { Release(); }
  // Ends the other run: its claim is dropped when this returns.
  void Release() {
    if (!holder_.joinable()) return;
    released_.set_value();
    holder_.join();
  }

 private:
  std::promise<void> released_;
  std::thread holder_;
};

TEST(OtherRunTest, WaitsForItAndGivesUpAfterAWhile) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, kSave);
  OtherRun other(path);
  FaultyFileSystem fs(Step::kCreateNew, 0);
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

  const std::string text = "Файл занят другим запуском программы. Файл оставлен без изменений.";
  EXPECT_EQ(outcome, RunOutcome::Failed(text, true));
  EXPECT_EQ(progress.log,
            (std::vector<std::string>{"Файл занят другим запуском программы, ждём...", text}));
  EXPECT_EQ(fs.pauses, 200);
  EXPECT_EQ(ReadBytes(path), kSave);
  EXPECT_EQ(dir.Names(), (Names{"world.scp"}));
}

TEST(OtherRunTest, WaitsForItAndThenWorks) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, kSave);
  OtherRun other(path);
  FaultyFileSystem fs({{Step::kLockRuns, 5, [&other] { other.Release(); }}});
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kDone);
  ASSERT_FALSE(progress.log.empty());
  EXPECT_EQ(progress.log[0], "Файл занят другим запуском программы, ждём...");
  EXPECT_EQ(ReadBytes(path), kRewritten);
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), kSave);
}

// Another run between the two steps of its swap (Windows): its file under the backup name, its new
// content at its work name, the file's own name free for an instant. When that run ends its swap
// while this one looks (at the file's name, the first look; at the work name, the third), the file
// is found at its name again.
TEST(OtherRunTest, FileBackAtItsNameWhileLookedForIsFound) {
  for (const int look : {1, 3}) {
    SCOPED_TRACE(look);
    TempFolder dir;
    const std::string path = dir.File("world.scp");
    WriteBytes(dir.File("world.bak"), kSave);
    const std::string temp = WorkNamesFor(path).temp;
    WriteBytes(temp, kRewritten);
    FaultyFileSystem fs({{Step::kIdentify, look, [&] { std::filesystem::rename(temp, path); }}});
    RecordingProgress progress;

    const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

    EXPECT_TRUE(fs.fired());
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::kDone) << outcome.text;
    EXPECT_EQ(ReadBytes(path), kRewritten);
    EXPECT_EQ(ReadBytes(dir.File("world.bak")), kSave);
    EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  }
}

// Another run between the two steps of its swap whose work names are not this run's (another
// spelling of the path, the other system's program): its temporary file is not where this run
// looks, yet its claim on the file under the backup name is waited for, until its new content
// stands at the name.
TEST(OtherRunTest, OneInsideItsSwapUnderOtherWorkNamesIsWaitedFor) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(dir.File("world.bak"), kSave);
  const std::string its_temp = dir.File("its temporary file");
  WriteBytes(its_temp, kRewritten);
  OtherRun other(dir.File("world.bak"));
  FaultyFileSystem fs({{Step::kLockRuns, 2, [&] {
                          std::filesystem::rename(std::filesystem::u8path(its_temp),
                                                  std::filesystem::u8path(path));
                          other.Release();
                        }}});
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

  EXPECT_TRUE(fs.fired());
  EXPECT_EQ(outcome, RunOutcome::Done(0));
  EXPECT_EQ(fs.pauses, 1);
  EXPECT_EQ(ReadBytes(path), kRewritten);
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), kSave);
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
}

// Another run claims the new content the instant it takes the file's name, before this run can
// (the first of its claims after the swap, the second claim of the run). The old backup this run
// set aside is removed once that run has ended, unless that run, with the same work names, put
// something of its own there; a run still at work after the wait leaves it, named in the log. A
// stop asked for while it waits ends the wait, not the run, whose swap is done.
class StopAskedWhileWaiting : public RecordingProgress {
 public:
  void StillWorking() override {
    RecordingProgress::StillWorking();
    if (!log.empty() && log.back() == "Файл занят другим запуском программы, ждём...") {
      throw RunStopped{};
    }
  }
};

TEST(OtherRunTest, OneThatClaimsTheNewContentFirstLeavesNoOldBackupBehind) {
  enum class Other { kEnds, kPutsItsOwnAside, kStaysAtWork, kStaysAtWorkAndStopIsAsked };
  for (const Other other_does : {Other::kEnds, Other::kPutsItsOwnAside, Other::kStaysAtWork,
                                 Other::kStaysAtWorkAndStopIsAsked}) {
    SCOPED_TRACE(static_cast<int>(other_does));
    TempFolder dir;
    const std::string path = dir.File("world.scp");
    const std::string aside = WorkNamesFor(path).aside;
    WriteBytes(path, kSave);
    WriteBytes(dir.File("world.bak"), kOldBackup);
    std::optional<OtherRun> other;
    std::vector<Fault> faults{{Step::kLockRuns, 2, [&] { other.emplace(path); }}};
    if (other_does == Other::kEnds || other_does == Other::kPutsItsOwnAside) {
      faults.push_back({Step::kLockRuns, 4, [&] {
                          if (other_does == Other::kPutsItsOwnAside) {
                            // Its own old backup steps aside as this run's did: another file.
                            const std::string its_own = dir.File("its own.bak");
                            WriteBytes(its_own, "the other run's old backup\r\n");
                            std::filesystem::remove(std::filesystem::u8path(aside));
                            std::filesystem::rename(std::filesystem::u8path(its_own),
                                                    std::filesystem::u8path(aside));
                          }
                          other->Release();
                        }});
    }
    FaultyFileSystem fs(faults);
    StopAskedWhileWaiting stopping;
    RecordingProgress recording;
    RecordingProgress& progress =
        other_does == Other::kStaysAtWorkAndStopIsAsked ? stopping : recording;

    const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

    EXPECT_TRUE(fs.fired());
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::kDone) << outcome.text;
    EXPECT_EQ(ReadBytes(path), kRewritten);
    EXPECT_EQ(ReadBytes(dir.File("world.bak")), kSave);
    std::vector<std::string> log = {"Файл занят другим запуском программы, ждём..."};
    switch (other_does) {
      case Other::kEnds:
        EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
        break;
      case Other::kPutsItsOwnAside:
        EXPECT_EQ(ReadBytes(aside), "the other run's old backup\r\n");
        break;
      case Other::kStaysAtWork:
        EXPECT_EQ(ReadBytes(aside), kOldBackup);
        EXPECT_EQ(fs.pauses, 200);
        log.push_back("Не удалось удалить временный файл: " + aside);
        break;
      case Other::kStaysAtWorkAndStopIsAsked:
        EXPECT_EQ(ReadBytes(aside), kOldBackup);
        EXPECT_EQ(fs.pauses, 0);
        log.push_back("Не удалось удалить временный файл: " + aside);
        break;
    }
    ASSERT_GE(progress.log.size(), log.size());
    const auto tail = progress.log.end() - static_cast<std::ptrdiff_t>(log.size());
    EXPECT_EQ(std::vector<std::string>(tail, progress.log.end()), log);
  }
}

#ifndef _WIN32
// Where names that differ in case are two files, a run on one never takes what a cut-off run on
// the other left: here that run's old backup, set aside before it was cut off.
TEST(CutOffRunTest, TwinNameInOtherCaseKeepsItsLeftovers) {
  TempFolder dir;
  const std::string lower = dir.File("save.scp"), upper = dir.File("SAVE.scp");
  WriteBytes(lower, kSave);
  WriteBytes(upper, kSave);
  WriteBytes(dir.File("SAVE.bak"), kOldBackup);
  const std::string lower_aside = WorkNamesFor(lower).aside;
  WriteBytes(lower_aside, "lower's old backup\r\n");
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(upper, RunSettings{}, progress);

  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kDone) << outcome.text;
  EXPECT_EQ(ReadBytes(upper), kRewritten);
  EXPECT_EQ(ReadBytes(dir.File("SAVE.bak")), kSave);
  EXPECT_EQ(ReadBytes(lower_aside), "lower's old backup\r\n");
  EXPECT_EQ(ReadBytes(lower), kSave);
}
#endif

}  // namespace
}  // namespace tervane

// Each file-system step of a run made to fail in turn: the file keeps its content, the old backup
// stays, nothing stray is left, and the person is told what failed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "dry_run_file_system.h"
#include "engine_fakes.h"
#include "file_bytes.h"
#include "file_names.h"
#include "rewrite_run.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using test::FaultyFileSystem;
using test::ReadBytes;
using test::RecordingProgress;
using test::Step;
using test::TempFolder;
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

// Dates the file's last write, so that the steps of a run on it do not depend on how long ago the
// test wrote it: an hour back, as a save written well before the run, which the run reads once;
// or to a whole second an hour back, as a file system that keeps whole seconds gives it, which the
// run reads once more before its swap, to compare its content.
void DateLastWrite(const std::string& path, bool whole_second) {
  using namespace std::chrono;
  const auto file = std::filesystem::u8path(path);
  auto time = std::filesystem::file_time_type::clock::now() - hours(1);
  if (whole_second) time = floor<seconds>(time);
  std::filesystem::last_write_time(file, time);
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
    TempFolder dir;
    WriteBytes(dir.File("world.scp"), LargeSave());
    DateLastWrite(dir.File("world.scp"), false);
    WriteBytes(dir.File("world.bak"), "old backup");
    FaultyFileSystem fs(step, 0);
    RecordingProgress progress;
    EXPECT_EQ(FileExecute(dir.File("world.scp"), RunSettings{}, progress, fs).kind,
              RunOutcome::Kind::kDone);
    return fs.calls();
  }
};

TEST_P(RunFailureTest, KeepsFileAndOldBackupAndTellsWhatFailed) {
  const FailureCase& c = GetParam();
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  const std::string original = LargeSave();
  WriteBytes(path, original);
  DateLastWrite(path, false);
  WriteBytes(dir.File("world.bak"), "old backup");
  FaultyFileSystem fs(c.step, c.nth == kLast ? CountCalls(c.step) : c.nth);
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

  ASSERT_TRUE(fs.fired());
  EXPECT_TRUE(ReadBytes(path) == original) << "the file was changed";
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "old backup");
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  const std::string text = c.what + " (injected fault). Файл оставлен без изменений.";
  EXPECT_EQ(outcome, RunOutcome::Failed(text, true));
  ASSERT_FALSE(progress.log.empty());
  EXPECT_EQ(progress.log.back(), text);
  EXPECT_EQ(progress.events.back(), "log");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RunFailureTest,
    testing::Values(
        FailureCase{"ResolveLink", Step::kResolveLink, 1,
                    "Не удалось найти файл, на который ведёт ссылка"},
        FailureCase{"IdentifyFile", Step::kIdentify, 1,
                    "Не удалось проверить, что стоит на месте файла"},
        FailureCase{"HoldFileForTheSwap", Step::kHoldForSwap, 1,
                    "Не удалось проверить, что стоит на месте файла"},
        FailureCase{"OpenInput", Step::kOpenRead, 2, "Не удалось открыть файл для чтения"},
        FailureCase{"DescribeOpenedFile", Step::kDescribe, 1, "Не удалось прочитать файл"},
        FailureCase{"DescribeReadFile", Step::kDescribe, kLast, "Не удалось прочитать файл"},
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
    [](const testing::TestParamInfo<FailureCase>& param_info) { return param_info.param.name; });

class PreviewFailureTest : public testing::TestWithParam<FailureCase> {};

// A preview fails where the checks of the real file system say the run would, with the run's own
// message, and writes nothing.
TEST_P(PreviewFailureTest, FailsAsTheRunWouldAndWritesNothing) {
  const FailureCase& c = GetParam();
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "A=1\r\nTIMER=500\r\n");
  WriteBytes(dir.File("world.bak"), "old backup");
  FaultyFileSystem real(c.step, c.nth);
  DryRunFileSystem preview(real);
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, preview);

  ASSERT_TRUE(real.fired());
  EXPECT_EQ(ReadBytes(path), "A=1\r\nTIMER=500\r\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "old backup");
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  const std::string text = c.what + " (injected fault). Файл оставлен без изменений.";
  EXPECT_EQ(outcome, RunOutcome::Failed(text, true));
  EXPECT_EQ(progress.log.back(), text);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, PreviewFailureTest,
    testing::Values(FailureCase{"OwnerCannotBeKept", Step::kCanKeepOwner, 1,
                                "Новому файлу нельзя дать владельца и группу этого файла"},
                    FailureCase{"FolderNotWritable", Step::kCanTakeName, 1,
                                "Не удалось создать временный файл"},
                    FailureCase{"NoRoomForTheNewFile", Step::kCanHold, 1,
                                "Не удалось записать новый файл"},
                    FailureCase{"OldBackupCannotBeMoved", Step::kCanTakeName, 2,
                                "Не удалось заменить старую резервную копию"},
                    FailureCase{"FileCannotBeReplaced", Step::kCanTakeName, 4,
                                "Не удалось создать резервную копию и заменить файл"}),
    [](const testing::TestParamInfo<FailureCase>& param_info) { return param_info.param.name; });

TEST(RunFailureTest, FailedOpenTestSaysNotFound) {
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), "TIMER=500\r\n");
  // The test is made again after a look for another run's swap: it fails both times.
  FaultyFileSystem fs({{Step::kOpenRead, 1}, {Step::kOpenRead, 2}});
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(dir.File("world.scp"), RunSettings{}, progress, fs);

  EXPECT_EQ(outcome, RunOutcome::Failed("Файл не найден", false));
  EXPECT_TRUE(progress.log.empty());
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), "TIMER=500\r\n");
  EXPECT_EQ(dir.Names(), (Names{"world.scp"}));
}

// The run has succeeded when only the removal of the old backup fails: it says which file is left.
TEST(RunFailureTest, OldBackupThatCannotBeRemovedIsNamedInTheLog) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  WriteBytes(dir.File("world.bak"), "old backup");
  FaultyFileSystem fs(Step::kRemove, 1);
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=500\r\n");
  EXPECT_EQ(outcome, RunOutcome::Done(1));
  const Names names = dir.Names();
  ASSERT_EQ(names.size(), 3u);
  const std::string& leftover = names[2];  // sorted after world.bak and world.scp
  EXPECT_EQ(leftover.rfind("~tervane-", 0), 0u);
  EXPECT_EQ(ReadBytes(dir.File(leftover)), "old backup");
  EXPECT_EQ(progress.log.back(), "Не удалось удалить временный файл: " + dir.File(leftover));
}

// When even putting the old backup back fails, the message names the file that now holds it.
TEST(RunFailureTest, OldBackupThatCannotBePutBackIsNamed) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  WriteBytes(dir.File("world.bak"), "old backup");
  FaultyFileSystem fs({{Step::kReplace, 1}, {Step::kRename, 2}});
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

  ASSERT_TRUE(fs.fired());
  EXPECT_EQ(ReadBytes(path), "TIMER=500\r\n");
  const Names names = dir.Names();
  ASSERT_EQ(names, (Names{"world.scp", names.back()}));
  EXPECT_EQ(names.back().rfind("~tervane-", 0), 0u);
  EXPECT_EQ(ReadBytes(dir.File(names.back())), "old backup");
  EXPECT_EQ(outcome,
            RunOutcome::Failed("Не удалось создать резервную копию и заменить файл (injected "
                               "fault). Файл оставлен без изменений. Старая резервная копия "
                               "осталась под именем " +
                                   dir.File(names.back()) + ".",
                               true));
}

// Something of another kind at the name of the temporary file (a folder, say) cannot be cleared
// away: the run ends with a failure and touches nothing.
TEST(RunFailureTest, LeftoverThatCannotBeClearedEndsTheRun) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  const std::string temp = WorkNamesFor(path).temp;
  std::filesystem::create_directory(std::filesystem::u8path(temp));
  WriteBytes(temp + "/inside", "kept");
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, *MakeSystemFileSystem());

  ASSERT_EQ(outcome.kind, RunOutcome::Kind::kFailed);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.text.rfind("Не удалось убрать то, что оставил прерванный запуск (", 0), 0u)
      << outcome.text;
  EXPECT_EQ(ReadBytes(path), "TIMER=500\r\n");
  EXPECT_EQ(ReadBytes(temp + "/inside"), "kept");
}

// Another program writes or replaces the save while the run reads it, or runs a rewrite of its
// own: the run swaps nothing in and leaves the file as that program left it.
struct ChangeCase {
  std::string name;
  Step step;  // the call before which the other program acts
  int nth;
  // Whether the other program's change went in: Windows refuses to replace a file that another
  // program holds open (the run's claim does), unless it replaces with POSIX semantics.
  std::function<bool(const std::string& path)> change;
  // kTransient: the call is then refused for a moment, as a program that holds the file makes the
  // system refuse it, and the run waits; the other program changes the file while it holds it.
  FsErrc answer = FsErrc::kOther;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class ChangedMeanwhileTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedMeanwhileTest, SwapsNothingInAndSaysSo) {
  const ChangeCase& c = GetParam();
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  const std::string original = LargeSave();
  WriteBytes(path, original);
  // Whole seconds: the run compares the content once more before its swap, which a write of the
  // same size in the same tick calls for.
  DateLastWrite(path, true);
  WriteBytes(dir.File("world.bak"), "old backup");
  std::string left_by_other;
  bool changed = false;
  FaultyFileSystem fs({{c.step, c.nth,
                        [&] {
                          changed = c.change(path);
                          left_by_other = ReadBytes(path);
                        },
                        false, c.answer}});
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

  ASSERT_TRUE(fs.fired());
#ifdef _WIN32
  if (!changed) {
    // Kept out: the run goes on with the file it read.
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::kDone) << outcome.text;
    EXPECT_TRUE(ReadBytes(dir.File("world.bak")) == original);
    EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
    return;
  }
#else
  ASSERT_TRUE(changed);
#endif
  ASSERT_NE(left_by_other, original);
  EXPECT_TRUE(ReadBytes(path) == left_by_other) << "the other program's content was lost";
  const std::string text =
      "Файл изменён другой программой во время работы. Файл оставлен таким, каким его оставила "
      "та программа.";
  // Started: the count shown during the run goes back.
  EXPECT_EQ(outcome, RunOutcome::Failed(text, true));
  EXPECT_EQ(progress.log.back(), text);
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "old backup");
}

// Where the system lets another program write the file: Windows refuses it while the run holds the
// file for its swap.
bool AppendToFile(const std::string& path) {
  const std::string bytes = ReadBytes(path) + "TIMER=999\r\n";
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  return out && (out << bytes).flush();
}

bool ReplaceFile(const std::string& path) {
  WriteBytes(path + ".new", "TIMER=700\r\n");
  std::error_code error;
  std::filesystem::rename(std::filesystem::u8path(path + ".new"), std::filesystem::u8path(path),
                          error);
  if (!error) return true;
  std::filesystem::remove(std::filesystem::u8path(path + ".new"));
  return false;
}

// Writes the file anew in place, as a game that saves does (open, truncate, write), where the
// system lets it open the file for writing.
bool SaveInPlace(const std::string& path) {
  const std::string bytes = ReadBytes(path) + "TIMER=999\r\n";
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  return out && (out << bytes).flush();
}

// Cuts the file short in the middle of a line, just after a key's "=", as a game does that
// truncates its save to write it anew: a run that reads on meets an empty value, which is not in
// the save.
bool CutShortAfterAKey(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  const std::size_t key = bytes.find("\r\nTIMER=", bytes.size() * 2 / 3);
  std::error_code error;
  std::filesystem::resize_file(std::filesystem::u8path(path), key + 8, error);
  return !error;
}

// Writes bytes of the same number in the same tick of the file system's clock: neither size nor
// time shows the write.
bool RewriteInTheSameTick(const std::string& path) {
  const auto file = std::filesystem::u8path(path);
  const auto time = std::filesystem::last_write_time(file);
  std::string bytes = ReadBytes(path);
  bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'X' ? 'Y' : 'X';
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out || !(out << bytes).flush()) return false;
  }
  std::filesystem::last_write_time(file, time);
  return true;
}

INSTANTIATE_TEST_SUITE_P(
    Others, ChangedMeanwhileTest,
    testing::Values(
        // Identify: the file and the backup at the start, the names a cut-off run leaves, then the
        // backup and the file at the swap. Other runs of the program wait for this one instead
        // (tests/cli).
        ChangeCase{"WritesBeforeTheSwap", Step::kIdentify, 5, AppendToFile},
        ChangeCase{"ReplacesBeforeTheSwap", Step::kIdentify, 5, ReplaceFile},
        // Between the last look and the swap: the hold lets a rename over the file through.
        ChangeCase{"ReplacesAfterTheOldBackupWentAside", Step::kReplace, 1, ReplaceFile},
        // OpenRead: the open test, then the file the run has claimed, to read it.
        ChangeCase{"ReplacesBetweenTheClaimAndTheRead", Step::kOpenRead, 2, ReplaceFile},
        // Read: the first line, then the blocks; Windows keeps writers out while the run reads.
        ChangeCase{"CutsTheFileShortWhileTheRunReads", Step::kRead, 3, CutShortAfterAKey},
        // The hold for the swap, through which the run compares the content, which the save's
        // recent time calls for. Before it the run holds no handle of the file, so other programs
        // may write it on every system.
        ChangeCase{"WritesTheSameSizeInTheSameTick", Step::kHoldForSwap, 1, RewriteInTheSameTick},
        // The swap refused while a game (or a sync client) holds the file, which it writes before
        // it lets go: every try of the swap first looks at the file again.
        ChangeCase{"WritesWhileTheSwapWaits", Step::kReplace, 1, AppendToFile, FsErrc::kTransient},
        ChangeCase{"ReplacesWhileTheSwapWaits", Step::kReplace, 1, ReplaceFile, FsErrc::kTransient},
        ChangeCase{"WritesTheSameSizeInTheSameTickWhileTheSwapWaits", Step::kReplace, 1,
                   RewriteInTheSameTick, FsErrc::kTransient},
        // A game saves after the last look, while the swap holds the file: Windows refuses it the
        // open for writing; on POSIX the old file's look after the swap sees the write, and the
        // swap is put back.
        ChangeCase{"SavesInPlaceAfterTheLastLook", Step::kReplace, 1, SaveInPlace}),
    [](const testing::TestParamInfo<ChangeCase>& param_info) { return param_info.param.name; });

// While the run reads the file, other programs may read it but not write it where the system can
// keep them out (Windows); elsewhere their writing is noticed.
TEST(ChangedMeanwhileTest, WritingWhileTheRunReads) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  const std::string original = LargeSave();
  WriteBytes(path, original);
  bool other_could_write = false;
  FaultyFileSystem fs({{Step::kRead, 2, [&] {
                          std::ofstream other(std::filesystem::u8path(path),
                                              std::ios::binary | std::ios::app);
                          other_could_write = other && (other << "TIMER=999\r\n").flush();
                        }}});
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

  ASSERT_TRUE(fs.fired());
#ifdef _WIN32
  EXPECT_FALSE(other_could_write) << "the share mode let another program write";
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kDone);
  EXPECT_TRUE(ReadBytes(dir.File("world.bak")) == original);
#else
  ASSERT_TRUE(other_could_write);
  EXPECT_EQ(ReadBytes(path), original + "TIMER=999\r\n");
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::kFailed);
  EXPECT_EQ(outcome.text.rfind("Файл изменён другой программой", 0), 0u);
  EXPECT_EQ(dir.Names(), (Names{"world.scp"}));
#endif
}

#ifndef _WIN32
// Gives the file the time of a whole second, as a file system that keeps whole seconds only does
// (what `touch -d @SECONDS` gives).
void SetWholeSecondTime(const std::string& path, std::time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Where the file's time holds whole seconds, a write of the same size within that second leaves
// size and time as they were: the run compares the content itself before the swap.
TEST(ChangedMeanwhileTest, SameSizeWriteInTheSameSecond) {
  for (const bool other_writes : {false, true}) {
    SCOPED_TRACE(other_writes ? "another program writes" : "nobody writes");
    TempFolder dir;
    const std::string path = dir.File("world.scp");
    const std::string original = LargeSave();
    WriteBytes(path, original);
    // The second the run starts in: the file is not clearly older than the run.
    const std::time_t second =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    SetWholeSecondTime(path, second);
    std::string other = original;
    other.replace(other.find("TIMER=299"), 9, "TIMER=777");
    FaultyFileSystem fs({{Step::kCommit, 1, [&] {
                            if (!other_writes) return;
                            WriteBytes(path, other);
                            SetWholeSecondTime(path, second);
                          }}});
    RecordingProgress progress;

    const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

    ASSERT_TRUE(fs.fired());
    if (other_writes) {
      EXPECT_TRUE(ReadBytes(path) == other) << "the other program's content was lost";
      EXPECT_EQ(outcome.text.rfind("Файл изменён другой программой", 0), 0u) << outcome.text;
      EXPECT_EQ(dir.Names(), (Names{"world.scp"}));
    } else {
      EXPECT_EQ(outcome.kind, RunOutcome::Kind::kDone) << outcome.text;
      EXPECT_TRUE(ReadBytes(dir.File("world.bak")) == original);
    }
  }
}
#endif

// The text check reads no further than the first line break, and refuses before the lines are
// read: a read past the first block fails here, and is never made.
TEST(TextCheckTest, ReadsNoFurtherThanTheFirstLineBreak) {
  std::string lone_crs;
  while (lone_crs.size() < 3'000'000) lone_crs += "[S]\rTIMER=500\r";
  std::string utf16;
  for (const char c : LargeSave()) utf16 += std::string{c, '\0'};
  const std::pair<std::string, std::string> cases[] = {
      {lone_crs + "\n",
       "Строки файла разделены одиночными символами CR, а такие переводы строк программа не "
       "сохраняет"},
      {utf16,
       "Файл записан в кодировке UTF-16, а программа переписывает только однобайтовый текст"},
  };
  for (const auto& [save, refusal] : cases) {
    TempFolder dir;
    const std::string path = dir.File("world.scp");
    WriteBytes(path, save);
    FaultyFileSystem fs(Step::kRead, 2);
    RecordingProgress progress;

    const RunOutcome outcome = FileExecute(path, RunSettings{}, progress, fs);

    EXPECT_EQ(outcome, RunOutcome::Failed(refusal + ". Файл оставлен без изменений.", true));
    EXPECT_EQ(fs.calls(), 1);
    EXPECT_TRUE(ReadBytes(path) == save) << "the file was changed";
    EXPECT_EQ(dir.Names(), (Names{"world.scp"}));
  }
}

// An exception thrown by the progress sink (out of memory, say, or a stop request) still leaves
// everything as it was.
struct ThrowCase {
  std::string name;
  std::string throw_at;  // the report that throws: "log" (its nth line) or "total"
  int nth;
};

void PrintTo(const ThrowCase& c, std::ostream* out) { *out << c.name; }

class ThrowingProgress : public RecordingProgress {
 public:
  explicit ThrowingProgress(ThrowCase c) : case_(std::move(c)) {}
  void AddLogLine(std::string_view line) override {
    RecordingProgress::AddLogLine(line);
    if (case_.throw_at == "log" && static_cast<int>(log.size()) == case_.nth)
      throw std::bad_alloc();
  }
  void SetTotal(std::string_view text) override {
    RecordingProgress::SetTotal(text);
    if (case_.throw_at == "total") throw std::runtime_error("window gone");
  }

 private:
  ThrowCase case_;
};

class ProgressThrowsTest : public testing::TestWithParam<ThrowCase> {};

TEST_P(ProgressThrowsTest, CleansUpAndLetsItThrough) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "A=1\r\nTIMER=500\r\n");
  WriteBytes(dir.File("world.bak"), "old backup");
  ThrowingProgress progress(GetParam());

  EXPECT_ANY_THROW((void)FileExecute(path, RunSettings{}, progress));

  EXPECT_EQ(ReadBytes(path), "A=1\r\nTIMER=500\r\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "old backup");
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ProgressThrowsTest,
    testing::Values(ThrowCase{"OpenedLine", "log", 1}, ThrowCase{"FoundLine", "log", 3},
                    ThrowCase{"ChangedLine", "log", 4}, ThrowCase{"Total", "total", 0}),
    [](const testing::TestParamInfo<ThrowCase>& param_info) { return param_info.param.name; });

// Each step of a restore made to fail in turn: the file and the backup keep their content.
class RestoreFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(RestoreFailureTest, KeepsBothFilesAndTellsWhatFailed) {
  const FailureCase& c = GetParam();
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  const std::string backup = LargeSave();
  WriteBytes(path, "TIMER=1\r\n");
  WriteBytes(dir.File("world.bak"), backup);
  FaultyFileSystem fs(c.step, c.nth);
  RecordingProgress progress;

  const RunOutcome outcome = RestoreBackup(path, progress, fs);

  ASSERT_TRUE(fs.fired());
  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_TRUE(ReadBytes(dir.File("world.bak")) == backup) << "the backup was changed";
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  const std::string text = c.what + " (injected fault). Файл оставлен без изменений.";
  EXPECT_EQ(outcome, RunOutcome::Failed(text, true));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RestoreFailureTest,
    testing::Values(
        FailureCase{"IdentifyFile", Step::kIdentify, 5,
                    "Не удалось проверить, что стоит на месте файла"},
        FailureCase{"OpenBackup", Step::kOpenRead, 2, "Не удалось открыть файл для чтения"},
        FailureCase{"CreateTemp", Step::kCreateNew, 1, "Не удалось создать временный файл"},
        FailureCase{"ReadBackup", Step::kRead, 2, "Не удалось прочитать файл"},
        FailureCase{"WriteTemp", Step::kWrite, 1, "Не удалось записать новый файл"},
        FailureCase{"FlushTemp", Step::kCommit, 1, "Не удалось записать новый файл"},
        FailureCase{"MoveBackupAside", Step::kRename, 1,
                    "Не удалось заменить старую резервную копию"},
        FailureCase{"SwapIn", Step::kReplace, 1,
                    "Не удалось создать резервную копию и заменить файл"}),
    [](const testing::TestParamInfo<FailureCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tervane

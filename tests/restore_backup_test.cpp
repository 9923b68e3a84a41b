// Putting the backup back: the file and its backup swap their contents, so a second restore
// undoes the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_fakes.h"
#include "file_bytes.h"
#include "rewrite_run.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using test::ReadBytes;
using test::RecordingProgress;
using test::TempFolder;
using test::WriteBytes;
using Names = std::vector<std::string>;

TEST(RestoreBackupTest, SwapsFileAndBackupAndTwiceGivesBackTheStart) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\n");
  RecordingProgress run;
  // An ordinary run makes the backup that the restore needs: afterwards world.bak holds TIMER=500
  // and the file TIMER=1. Both checks are ASSERTs because the swap means nothing without that
  // start.
  ASSERT_EQ(FileExecute(path, RunSettings{}, run), RunOutcome::Done(1));
  // The start text ends in LF and the rewritten one in CRLF, so the comparisons below also show
  // that a restore moves the bytes as they are, with no change of line breaks.
  ASSERT_EQ(ReadBytes(path), "TIMER=1\r\n");

  RecordingProgress first;
  const RunOutcome outcome = RestoreBackup(path, first);

  // The number counts changed timers: the run above gave 1 for its single TIMER line, while a
  // restore rewrites no line and gives 0.
  EXPECT_EQ(outcome, RunOutcome::Done(0));
  EXPECT_EQ(ReadBytes(path), "TIMER=500\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=1\r\n");
  EXPECT_EQ(first.log, (Names{"Восстановление из резервной копии: " + dir.File("world.bak") + "...",
                              "Файл и резервная копия поменялись местами."}));
  EXPECT_TRUE(first.totals.empty());

  RecordingProgress second;
  EXPECT_EQ(RestoreBackup(path, second), RunOutcome::Done(0));

  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=500\n");
  // The whole folder is listed, so a temporary or set-aside file left by either restore would fail
  // here.
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
}

TEST(RestoreBackupTest, WithoutABackupSaysSoAndTouchesNothing) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  RecordingProgress progress;

  const RunOutcome outcome = RestoreBackup(path, progress);

  const std::string text =
      "Резервная копия не найдена (" + dir.File("world.bak") + "). Файл оставлен без изменений.";
  // The second argument says that the run had started: the file was there to open, and only the
  // look for its backup failed.
  EXPECT_EQ(outcome, RunOutcome::Failed(text, true));
  EXPECT_EQ(ReadBytes(path), "TIMER=500\r\n");
  EXPECT_EQ(dir.Names(), (Names{"world.scp"}));
}

// Where the file is gone, its backup is copied to its name and stays: the player's last copy.
TEST(RestoreBackupTest, MissingFileGetsACopyOfTheBackup) {
  TempFolder dir;
  WriteBytes(dir.File("world.bak"), "backup");
  RecordingProgress progress;

  const RunOutcome outcome = RestoreBackup(dir.File("world.scp"), progress);

  EXPECT_EQ(outcome, RunOutcome::Done(0));
  EXPECT_EQ(progress.log,
            (Names{"Восстановление из резервной копии: " + dir.File("world.bak") + "...",
                   "Файла не было: на его место записана копия резервной копии, резервная копия "
                   "осталась."}));
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), "backup");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "backup");
}

TEST(RestoreBackupTest, MissingFileWithoutBackupFailsTheOpenTest) {
  TempFolder dir;
  RecordingProgress progress;

  const RunOutcome outcome = RestoreBackup(dir.File("world.scp"), progress);

  // With neither file there, the restore ends before it counts as started, hence false, unlike the
  // case where just the backup is missing.
  EXPECT_EQ(outcome, RunOutcome::Failed("Файл не найден", false));
  EXPECT_TRUE(progress.events.empty());
  EXPECT_TRUE(dir.Names().empty());
}

// A copy of the backup cut off before it took the file's name is removed by the next restore; one
// that fails, or finds a file put at the name meanwhile, leaves nothing of its own.
TEST(RestoreBackupTest, MissingFileCopyCutOffOrFailedLeavesTheBackupAsItWas) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(dir.File("world.bak"), "backup");
  {
    // The fourth field makes the fault a cut-off instead of a failure: the copy stays in the
    // folder, while the plain failure of the same rename below leaves none.
    test::FaultyFileSystem cut({{test::Step::kRename, 1, nullptr, true}});
    RecordingProgress progress;
    static_cast<void>(RestoreBackup(path, progress, cut));
    ASSERT_TRUE(cut.fired());
  }
  // The two names are the backup and the copy; world.scp is still absent, since the rename that
  // would have given it its name never happened.
  EXPECT_EQ(dir.Names().size(), 2u) << "the copy is left beside the backup";
  {
    test::FaultyFileSystem failing(test::Step::kRename, 1);
    RecordingProgress progress;
    const RunOutcome outcome = RestoreBackup(path, progress, failing);
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::kFailed);
    ASSERT_FALSE(progress.log.empty());
    // Searching backwards from position 0 can match just at the start, so a result of 0 means the
    // line begins with this text, whatever follows it.
    EXPECT_EQ(progress.log[1].rfind("Найден временный файл прерванного запуска", 0), 0u);
    EXPECT_EQ(dir.Names(), (Names{"world.bak"}));
  }
  {
    // The action runs right before the rename, after the restore has found the name free, so it is
    // the rename itself that must not overwrite the newcomer.
    test::FaultyFileSystem game({{test::Step::kRename, 1, [&] { WriteBytes(path, "new game"); }}});
    RecordingProgress progress;
    const RunOutcome outcome = RestoreBackup(path, progress, game);
    EXPECT_EQ(outcome, RunOutcome::Failed("Файл изменён другой программой во время работы. Файл "
                                          "оставлен таким, каким его оставила та программа.",
                                          true));
    EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
    EXPECT_EQ(ReadBytes(path), "new game");
  }
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "backup");
}

// A path typed relative to the current folder stays as typed in what the run shows.
TEST(RestoreBackupTest, RelativePathIsShownAsTyped) {
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), "TIMER=1\r\n");
  WriteBytes(dir.File("world.bak"), "TIMER=500\r\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  RecordingProgress progress;

  const RunOutcome outcome = RestoreBackup("world.scp", progress);

  // The current folder belongs to the whole process, so it goes back before the checks: a failed
  // ASSERT leaves the test at once, and later tests would then run in this folder.
  std::filesystem::current_path(before);
  EXPECT_EQ(outcome, RunOutcome::Done(0));
  ASSERT_FALSE(progress.log.empty());
  EXPECT_EQ(progress.log.front(), "Восстановление из резервной копии: world.bak...");
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), "TIMER=500\r\n");
}

}  // namespace
}  // namespace tervane

// The kept copies: the backups that runs replace go into a folder beside the save, bounded to the
// oldest and the newest few, and any of them can be put back.
#include "kept_copies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "backup_sharers.h"
#include "dry_run_file_system.h"
#include "engine_fakes.h"
#include "file_bytes.h"
#include "rewrite_run.h"
#include "sample_save.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using test::FaultyFileSystem;
using test::HoldsSaveAndBackup;
using test::ReadBytes;
using test::RecordingProgress;
using test::TempFolder;
using test::WriteBytes;
using Names = std::vector<std::string>;

class KeptCopiesTest : public testing::Test {
 protected:
  RunOutcome Run(const RunSettings& settings = {}) {
    RecordingProgress progress;
    return FileExecute(path_, settings, progress);
  }

  std::vector<KeptCopy> Listed() {
    std::vector<KeptCopy> copies;
    const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
    EXPECT_TRUE(ListKeptCopies(path_, *fs, copies).ok());
    return copies;
  }

  TempFolder dir_;
  const std::string path_ = dir_.File("world.scp");
};

// The player ran twice with other settings: the save as it was before the first run is kept, and
// put back on request; putting it back keeps the backup it replaces too.
TEST_F(KeptCopiesTest, TwoChangingRunsKeepTheOriginalWhichCanBePutBack) {
  const std::string original = "TIMER=500\r\nGOLD=900\r\n";
  WriteBytes(path_, original);
  ASSERT_EQ(Run(), RunOutcome::Done(1));
  RunSettings gold;
  gold.key_name = "GOLD";
  ASSERT_EQ(Run(gold), RunOutcome::Done(1));
  EXPECT_TRUE(
      HoldsSaveAndBackup(dir_, "TIMER=1\r\nGOLD=1\r\n", "TIMER=1\r\nGOLD=900\r\n", {original}));
  const std::vector<KeptCopy> copies = Listed();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].number, 1u);
  EXPECT_TRUE(
      std::regex_match(copies[0].name, std::regex(R"(0001 \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.bak)")))
      << copies[0].name;

  RecordingProgress progress;
  EXPECT_EQ(RestoreKeptCopy(path_, "1", progress), RunOutcome::Done(0));

  EXPECT_EQ(progress.log,
            (Names{"Восстановление из сохранённой копии: " + copies[0].path + "...",
                   "Файл восстановлен из сохранённой копии; прежний файл стал резервной копией."}));
  EXPECT_TRUE(HoldsSaveAndBackup(dir_, original, "TIMER=1\r\nGOLD=1\r\n",
                                 {original, "TIMER=1\r\nGOLD=900\r\n"}));
}

TEST_F(KeptCopiesTest, MoreRunsThanTheBoundKeepTheOldestAndTheNewest) {
  const std::size_t runs = kKeptNewest + 4;
  const auto save = [](std::size_t run) { return "TIMER=" + std::to_string(500 + run) + "\r\n"; };
  for (std::size_t run = 0; run < runs; ++run) {
    WriteBytes(path_, save(run));
    ASSERT_EQ(Run(), RunOutcome::Done(1)) << "run " << run;
  }
  // Run k replaced the backup of run k - 1, which held save(k - 1).
  Names kept = {save(0)};
  for (std::size_t run = runs - 1 - kKeptNewest; run + 1 < runs; ++run) kept.push_back(save(run));
  EXPECT_TRUE(HoldsSaveAndBackup(dir_, "TIMER=1\r\n", save(runs - 1), kept));
  std::vector<std::uint64_t> numbers;
  for (const KeptCopy& copy : Listed()) numbers.push_back(copy.number);
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 4, 5, 6, 7, 8}));
}

// A game that crashed while saving left an empty save: runs on it never push the good backup out.
TEST_F(KeptCopiesTest, EmptySaveRunTwiceKeepsTheGoodBackup) {
  const std::string good = "TIMER=500\r\n";
  WriteBytes(path_, good);
  ASSERT_EQ(Run(), RunOutcome::Done(1));
  WriteBytes(path_, "");
  ASSERT_EQ(Run(), RunOutcome::Done(0));
  ASSERT_EQ(Run(), RunOutcome::Done(0));  // changes nothing, so keeps nothing

  EXPECT_TRUE(HoldsSaveAndBackup(dir_, "\r\n", "", {good}));
  RecordingProgress progress;
  EXPECT_EQ(RestoreKeptCopy(path_, "0001", progress), RunOutcome::Done(0));
  EXPECT_EQ(ReadBytes(path_), good);
}

// Nothing in the folder, nor the folder itself, shares the save's backup name; the player's own
// files there are neither counted, removed nor put back.
TEST_F(KeptCopiesTest, FolderSharesNoBackupAndLeavesThePlayersFilesAlone) {
  WriteBytes(path_, "TIMER=500\r\n");
  ASSERT_EQ(Run(), RunOutcome::Done(1));
  WriteBytes(path_, "TIMER=600\r\n");
  ASSERT_EQ(Run(), RunOutcome::Done(1));
  const std::string mine = dir_.File("world backups/my notes.txt");
  WriteBytes(mine, "mine");

  EXPECT_TRUE(FindBackupSharers(path_, *MakeSystemFileSystem()).others.empty());
  EXPECT_EQ(Listed().size(), 1u);
  RecordingProgress progress;
  const RunOutcome outcome = RestoreKeptCopy(path_, "my notes.txt", progress);
  EXPECT_EQ(outcome, RunOutcome::Failed("Сохранённая копия не найдена (my notes.txt). Файл "
                                        "оставлен без изменений.",
                                        true));
  EXPECT_EQ(ReadBytes(mine), "mine");
}

// A folder that cannot take a copy fails the run before the swap, with the save and backup as
// they were; a preview fails as the run would, and makes no folder.
// On a volume without hard links (FAT, exFAT) a move between two folders changes each on its own:
// the old backup is copied in instead, and its old name goes only once the copy is whole.
TEST_F(KeptCopiesTest, WithoutHardLinksTheOldBackupIsCopiedIn) {
  WriteBytes(path_, test::kSave);
  WriteBytes(dir_.File("world.bak"), test::kOldBackup);
  // The first rename sets the old backup aside, the second names the folder, the third would move
  // the old backup into it.
  FaultyFileSystem without_links(
      std::vector<test::Fault>{{test::Step::kRename, 3, nullptr, false, FsErrc::kNoHardLinks}});
  RecordingProgress progress;

  EXPECT_EQ(FileExecute(path_, RunSettings{}, progress, without_links), RunOutcome::Done(1));

  EXPECT_TRUE(without_links.fired());
  EXPECT_TRUE(
      HoldsSaveAndBackup(dir_, test::kRewritten, test::kSave, {std::string(test::kOldBackup)}));
  for (const std::string& line : progress.log)
    EXPECT_EQ(line.find("Не удалось"), std::string::npos) << line;
}

TEST_F(KeptCopiesTest, FolderThatCannotTakeACopyFailsTheRunBeforeTheSwap) {
  WriteBytes(path_, test::kSave);
  WriteBytes(dir_.File("world.bak"), test::kOldBackup);
  const std::unique_ptr<FileSystem> system = MakeSystemFileSystem();
  {
    DryRunFileSystem preview(*system);
    RecordingProgress progress;
    EXPECT_EQ(FileExecute(path_, RunSettings{}, progress, preview), RunOutcome::Done(1));
    EXPECT_TRUE(HoldsSaveAndBackup(dir_, test::kSave, test::kOldBackup));
  }
  WriteBytes(dir_.File("world backups"), "a file, not a folder");
  const std::string text =
      "Не удалось подготовить папку для старых резервных копий (на этом месте стоит не папка). "
      "Файл оставлен без изменений.";
  RecordingProgress progress;
  EXPECT_EQ(FileExecute(path_, RunSettings{}, progress), RunOutcome::Failed(text, true));
  DryRunFileSystem preview(*system);
  RecordingProgress preview_progress;
  EXPECT_EQ(FileExecute(path_, RunSettings{}, preview_progress, preview),
            RunOutcome::Failed(text, true));
  EXPECT_EQ(ReadBytes(path_), test::kSave);
  EXPECT_EQ(ReadBytes(dir_.File("world.bak")), test::kOldBackup);
}

}  // namespace
}  // namespace tervane

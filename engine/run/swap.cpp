#include "swap.h"

#include "run_claim.h"
#include "run_failure.h"
#include "run_texts.h"

namespace tervane {

void Swap::SwapIn(const FileInfo& file_as_read, const std::optional<FileInfo>& backup_as_read,
                  const std::function<void()>& check_content) {
  const ClaimedFile& claimed = files_.claimed();
  const std::string& file = claimed.file;
  const std::string& backup_name = claimed.backup;
  // The last moment at which the run can still end with nothing changed, after the long flush.
  progress_.StillWorking();
  progress_.SwapBegins();
  // The old backup steps aside rather than being deleted, so a failed swap can put it back.
  std::optional<FileInfo> backup;
  ThrowIfFailed(fs_.Identify(backup_name, backup), kCannotCheck);
  if (backup_as_read && !(backup && backup->UnchangedSince(*backup_as_read))) {
    throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  }
  if (backup) {
    // Stepping aside makes a second name before it removes the first: where the first cannot be
    // removed (another user's backup in a shared folder), no second name is made.
    ThrowIfFailed(fs_.CanTakeName(backup_name), kCannotMoveOldBackup);
    ThrowIfFailed(fs_.Rename(backup_name, claimed.names.aside), kCannotMoveOldBackup);
    files_.SteppedAside(*backup);
  }
  // A game that saves, or a sync client, may hold the file meanwhile and write it before it lets
  // go: a try after a wait must not make that newer file the backup of content made from the old.
  RunWait wait = fs_.WaitForProgram(file);
  FsStatus swapped;
  const bool done = wait.Until([&] {
    std::optional<FileInfo> now;
    ThrowIfFailed(fs_.Identify(file, now), kCannotCheck);
    if (!now || !now->UnchangedSince(file_as_read)) {
      throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
    }
    if (wait.waited() && check_content) check_content();
    swapped = fs_.Replace(file, claimed.names.temp, backup_name);
    if (swapped.errc == FsErrc::kSwapHalfDone) {
      PutBackHalfSwapped(swapped);
      // Back at its name, the file stands as before the try, which may then be made again.
      return Try::kAgain;
    }
    if (swapped.ok()) return Try::kDone;
    if (swapped.errc == FsErrc::kTransient) return Try::kAgain;
    ThrowIfFailed(swapped, kCannotSwap);
    return Try::kDone;
  });
  if (!done) ThrowIfFailed(swapped, kCannotSwap);
  files_.Swapped();
  // The new content has the name: what is left is the clean-up, which a stop does not cut short.
  const RetryingFileSystem::ToTheEnd to_the_end(fs_);
  if (files_.state() == RunState::kEnded) {
    // Claimed once it has the name, so that a run that finds it there waits until this one has
    // cleaned up (Windows cannot swap in a file that is claimed: the claim holds it open). Where
    // another run claimed it first, this one has nothing left to clear.
    FileInfo new_file;
    static_cast<void>(fs_.LockRuns(file, new_file_lock_, new_file));
    return;
  }
  RemoveAside();
}

void Swap::PutBackHalfSwapped(const FsStatus& swapped) {
  files_.HalfSwapped();
  const RetryingFileSystem::ToTheEnd to_the_end(fs_);
  if (files_.Repair().ok()) return;
  // The file is whole under the backup name, its own name free: the temporary file stays, so that
  // the next run knows this state and gives the file its name back.
  throw RunFailure{kCannotSwap, swapped.message, kLeftAtBackupName,
                   files_.claimed().backup + std::string(kNextRunPutsBack)};
}

void Swap::RemoveAside() {
  const std::string& aside_name = files_.claimed().names.aside;
  // The work names are a run's own only while it holds the claim on the file at the name. A run
  // that claimed the new content first clears the old backup there itself, but only where its work
  // names are the same (not for another spelling of the path on Windows, nor for the other system's
  // program under Wine): this run waits for the claim, and removes the old backup if it is still
  // the one it set aside.
  FileInfo new_file;
  const FsStatus claim = AwaitClaimOnNewFile(new_file);
  std::optional<FileInfo> aside;
  const bool looked = fs_.Identify(aside_name, aside).ok();
  // Gone, or another run's by now: nothing of this run's is left there.
  if (looked && !(aside && aside->MaybeSameFileAs(files_.aside()))) return;
  if (!looked || !claim.ok() || !files_.Repair().ok()) {
    progress_.AddLogLine(std::string(kLeftover) + aside_name);
  }
}

FsStatus Swap::AwaitClaimOnNewFile(FileInfo& locked) {
  // A stop ends the wait: what the run did stands, and what it could not finish stays.
  FsStatus status;
  WaitForRun(fs_, progress_, StopDuringWait::kEndsTheWait).Until([&] {
    status = fs_.LockRuns(files_.claimed().file, new_file_lock_, locked);
    return ClaimTry(status);
  });
  return status;
}

}  // namespace tervane

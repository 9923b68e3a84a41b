#include "swap.h"

#include "run_claim.h"
#include "run_failure.h"
#include "run_texts.h"
#include "run_wait.h"

namespace tervane {

FsStatus Swap::CreateTemp(bool encrypted, std::unique_ptr<OutputFile>& file) {
  FsStatus status = fs_.CreateNew(names_.temp, encrypted, file);
  temp_made_ = status.ok();
  return status;
}

void Swap::SwapIn(const FileInfo& file_as_read, const std::optional<FileInfo>& backup_as_read,
                  const std::function<void()>& check_content) {
  // The last moment at which the run can still end with nothing changed, after the long flush.
  progress_.StillWorking();
  progress_.SwapBegins();
  // The old backup steps aside rather than being deleted, so a failed swap can put it back.
  std::optional<FileInfo> backup;
  ThrowIfFailed(fs_.Identify(backup_, backup), kCannotCheck);
  if (backup_as_read && !(backup && backup->UnchangedSince(*backup_as_read))) {
    throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  }
  // A link at the backup name is removed once replaced: the file it leads to stays where it is.
  if (kept_ && backup && backup->kind == FileKind::kRegular) kept_->Prepare();
  if (backup) {
    // Stepping aside makes a second name before it removes the first: where the first cannot be
    // removed (another user's backup in a shared folder), no second name is made.
    ThrowIfFailed(fs_.CanTakeName(backup_), kCannotMoveOldBackup);
    ThrowIfFailed(fs_.Rename(backup_, names_.aside), kCannotMoveOldBackup);
    aside_made_ = true;
    aside_ = *backup;
  }
  // A game that saves, or a sync client, may hold the file meanwhile and write it before it lets
  // go: a try after a wait must not make that newer file the backup of content made from the old.
  RunWait wait = fs_.WaitForProgram(file_);
  for (;;) {
    std::optional<FileInfo> file;
    ThrowIfFailed(fs_.Identify(file_, file), kCannotCheck);
    if (!file || !file->UnchangedSince(file_as_read)) {
      throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
    }
    if (wait.waited() && check_content) check_content();
    FsStatus swapped = fs_.Replace(file_, names_.temp, backup_);
    if (swapped.errc == FsErrc::kSwapHalfDone) {
      if (!PutBackHalfSwapped()) {
        // The file is whole under the backup name, its own name free: the temporary file stays,
        // so that the next run knows this state and gives the file its name back.
        temp_made_ = false;
        throw RunFailure{kCannotSwap, swapped.message, kLeftAtBackupName,
                         backup_ + std::string(kNextRunPutsBack)};
      }
      // Back at its name, the file stands as before the try, which may then be made again.
      swapped.errc = FsErrc::kTransient;
    }
    if (swapped.ok()) break;
    if (swapped.errc != FsErrc::kTransient || !wait.Pause()) ThrowIfFailed(swapped, kCannotSwap);
  }
  temp_made_ = false;
  // The new content has the name: what is left is the clean-up, which a stop does not cut short.
  const RetryingFileSystem::ToTheEnd to_the_end(fs_);
  if (!aside_made_) {
    // Claimed once it has the name, so that a run that finds it there waits until this one has
    // cleaned up (Windows cannot swap in a file that is claimed: the claim holds it open). Where
    // another run claimed it first, this one has nothing left to clear.
    FileInfo new_file;
    static_cast<void>(fs_.LockRuns(file_, new_file_lock_, new_file));
    return;
  }
  aside_made_ = false;
  RemoveAside();
}

bool Swap::PutBackHalfSwapped() {
  const RetryingFileSystem::ToTheEnd to_the_end(fs_);
  return fs_.Rename(backup_, file_).ok();
}

void Swap::RemoveAside() {
  const std::string& aside_name = names_.aside;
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
  if (looked && !(aside && aside->MaybeSameFileAs(aside_))) return;
  // A link at the backup name is removed: the file it leads to stays where it is.
  if (looked && claim.ok() && kept_ && aside_.kind == FileKind::kRegular) {
    std::string kept;
    if (!kept_->Keep(aside_name, kept).ok()) {
      progress_.AddLogLine(std::string(kNotKept) + aside_name);
    }
    return;
  }
  if (!looked || !claim.ok() || !fs_.Remove(aside_name).ok()) {
    progress_.AddLogLine(std::string(kLeftover) + aside_name);
  }
}

void Swap::MoveInAtFreeName() {
  progress_.StillWorking();
  progress_.SwapBegins();
  std::optional<FileInfo> file;
  ThrowIfFailed(fs_.Identify(file_, file), kCannotCheck);
  if (file) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  if (const FsStatus moved = fs_.Rename(names_.temp, file_); !moved.ok()) {
    if (moved.errc == FsErrc::kAlreadyExists)
      throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
    ThrowIfFailed(moved, kCannotSwap);
  }
  temp_made_ = false;
  const RetryingFileSystem::ToTheEnd to_the_end(fs_);
  FileInfo new_file;
  static_cast<void>(fs_.LockRuns(file_, new_file_lock_, new_file));
}

FsStatus Swap::AwaitClaimOnNewFile(FileInfo& locked) {
  // A stop ends the wait: what the run did stands, and what it could not finish stays.
  RunWait wait(fs_, progress_, std::string(kWaitingForRun), kRunWait, StopDuringWait::kEndsTheWait);
  for (;;) {
    FsStatus status = fs_.LockRuns(file_, new_file_lock_, locked);
    // kNotFound: the name is free for an instant inside another run's swap.
    if (status.ok() || (status.errc != FsErrc::kBusy && status.errc != FsErrc::kNotFound)) {
      return status;
    }
    if (!wait.Pause(status.errc == FsErrc::kBusy)) return status;
  }
}

void Swap::Undo() {
  const RetryingFileSystem::ToTheEnd to_the_end(fs_);
  if (temp_made_ && !fs_.Remove(names_.temp).ok()) {
    progress_.AddLogLine(std::string(kLeftover) + names_.temp);
  }
  temp_made_ = false;
  if (aside_made_ && fs_.Rename(names_.aside, backup_).ok()) aside_made_ = false;
}

}  // namespace tervane

#include "swap.h"

#include "run_claim.h"
#include "run_failure.h"
#include "run_texts.h"

namespace tervane {

void Swap::SwapIn(const FileInfo& file_as_read, const std::optional<FileInfo>& backup_as_read,
                  const std::function<void(InputFile& held)>& check_content) {
  const ClaimedFile& claimed = files_.claimed();
  const std::string& file = claimed.file;
  const std::string& backup_name = claimed.backup;
  // The hold keeps writers out from the last look through the swap where the system can
  // (Windows); the first look, with its read of the content where that is called for, comes
  // before the last safe point, so that a stop meanwhile still ends the run with nothing changed.
  // Where another program has the file open for writing, the hold is waited for in the swap.
  std::unique_ptr<InputFile> held;
  FileInfo looked;
  const FsStatus first_hold = HoldAndLook(file_as_read, check_content, held, looked);
  if (first_hold.errc != FsErrc::kTransient) ThrowIfFailed(first_hold, kCannotCheck);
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
  // The hold is let go before every pause, so that a game that saves meanwhile is refused only
  // for a moment, and taken again, with a new look, for the next try.
  RunWait wait = fs_.WaitForProgram(file);
  // The new content as it stands before it takes the name, to know it there again.
  std::optional<FileInfo> new_content;
  ThrowIfFailed(fs_.Identify(claimed.names.temp, new_content), kCannotCheck);
  FsStatus swapped;
  const bool done = wait.Until([&] {
    if (!held) {
      swapped = HoldAndLook(file_as_read, check_content, held, looked);
      if (swapped.errc == FsErrc::kTransient) return Try::kAgain;
      ThrowIfFailed(swapped, kCannotCheck);
    }
    swapped = fs_.Replace(file, claimed.names.temp, backup_name);
    if (swapped.ok()) return Try::kDone;
    held.reset();
    if (swapped.errc == FsErrc::kSwapHalfDone) {
      PutBackHalfSwapped(swapped, looked);
      // Back at its name, the file stands as before the try, which may then be made again.
      return Try::kAgain;
    }
    if (swapped.errc == FsErrc::kTransient) return Try::kAgain;
    ThrowIfFailed(swapped, kCannotSwap);
    return Try::kDone;
  });
  if (!done) ThrowIfFailed(swapped, kCannotSwap);
  files_.Swapped();
  if (!swapped.message.empty()) progress_.AddLogLine(swapped.message);
  // The new content has the name: what is left is the clean-up, which a stop does not cut short.
  const RetryingFileSystem::ToTheEnd to_the_end(fs_);
  // Claimed once it has the name, so that a run that finds it there waits until this one has
  // cleaned up (Windows cannot swap in a file that is claimed: the claim holds it open). Only under
  // that claim, and with this run's new content still at the name, is the old file this run's
  // alone to look at: a run that got to the new content first may have made it the backup of its
  // own, and removed the old file as its old backup set aside.
  FileInfo new_file;
  const bool own =
      fs_.LockRuns(file, new_file_lock_, new_file).ok() && new_content &&
      (new_file.MaybeSameFileAs(*new_content) ||
       (new_file.size == new_content->size && new_file.last_write == new_content->last_write));
  if (own && BackupIsAnotherProgramsFile(looked, *held, check_content)) {
    new_file_lock_.reset();
    held.reset();
    PutBackWrittenFile(*new_content);
  }
  // Where another run claimed the new content first, this one has nothing left to clear but its
  // old backup set aside.
  if (files_.state() == RunState::kEnded) return;
  RemoveAside();
}

FsStatus Swap::HoldAndLook(const FileInfo& file_as_read,
                           const std::function<void(InputFile& held)>& check_content,
                           std::unique_ptr<InputFile>& held, FileInfo& looked) {
  held.reset();
  std::unique_ptr<InputFile> opened;
  FsStatus hold = fs_.HoldForSwap(files_.claimed().file, opened);
  if (hold.errc == FsErrc::kNotFound) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  if (!hold.ok()) return hold;
  ThrowIfFailed(opened->Describe(looked), kCannotCheck);
  if (!looked.UnchangedSince(file_as_read)) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  if (check_content) check_content(*opened);
  held = std::move(opened);
  return FsStatus::Ok();
}

bool Swap::BackupIsAnotherProgramsFile(const FileInfo& file, InputFile& held,
                                       const std::function<void(InputFile& held)>& check_content) {
  // Looked at through the hold alone, not by names, which another run may take over as soon as
  // the new content has the file's name.
  FileInfo after;
  if (!held.Describe(after).ok()) return false;
  // A program that had the file open before the swap may have written it since the last look
  // (nothing keeps it out on POSIX); or one put its own file at the name between the look and the
  // swap (a rename over it, which the hold lets through), so that the held file has no name left
  // and that program's file is the backup. The held file is the same file by its handle, whatever
  // id a rename gave it (FAT through FUSE numbers files by their place): its size and last write
  // tell.
  if (after.names == 0 || after.size != file.size) return true;
  if (after.last_write == file.last_write) return false;
  // Some drivers set a file's time when a program merely renames or closes it (fusefat, whose
  // times are whole seconds): where the content can be compared, it tells; where not (a restore),
  // a time alone on such a clock is taken for no write. The swap is done, and a stop asked for
  // meanwhile is met after it.
  if (!check_content) return !file.coarse_time;
  std::unique_ptr<InputFile> again;
  if (!fs_.OpenRead(files_.claimed().backup, again).ok()) return true;
  try {
    check_content(*again);
  } catch (const RunFailure&) {
    return true;
  } catch (...) {
    return false;
  }
  return false;
}

void Swap::PutBackWrittenFile(const FileInfo& new_content) {
  const ClaimedFile& claimed = files_.claimed();
  // The other program's file takes its name again, and the new content the temporary name, which
  // the rollback then removes, as it puts the old backup back.
  const FsStatus back = fs_.Replace(claimed.file, claimed.backup, claimed.names.temp);
  if (!back.ok()) {
    throw RunFailure{kChangedMeanwhile, back.message, kWrittenLeftAtBackupName,
                     claimed.backup + "."};
  }
  files_.SwapPutBack(new_content);
  throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
}

void Swap::PutBackHalfSwapped(const FsStatus& swapped, const FileInfo& file) {
  files_.HalfSwapped();
  const RetryingFileSystem::ToTheEnd to_the_end(fs_);
  const FsStatus back = files_.Repair();
  if (back.ok()) return;
  if (back.errc == FsErrc::kAlreadyExists) {
    // Taken while it was free: by the file itself where the system left it at its name after all,
    // else by another program (a game saving by rename). That program's file stays, and the one
    // the run read is the backup, as after a swap; the temporary file goes.
    std::optional<FileInfo> at_name;
    const bool itself = fs_.Identify(files_.claimed().file, at_name).ok() && at_name &&
                        at_name->MaybeSameFileAs(file);
    files_.NameTakenInsideSwap();
    if (itself) return;
    throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  }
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
  const FsStatus claim = new_file_lock_ ? FsStatus::Ok() : AwaitClaimOnNewFile(new_file);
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

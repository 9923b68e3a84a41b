#include "run_claim.h"

#include "run_failure.h"
#include "run_texts.h"
#include "run_wait.h"

namespace tervane {

namespace {

// Finds the file behind a link, its backup name and its work names, and what stands at the file's
// and the backup's names now.
void IdentifyFileAndBackup(const std::string& path, FileSystem& fs, ClaimedFile& claimed) {
  ThrowIfFailed(fs.ResolveLink(path, claimed.file), kCannotResolveLink);
  claimed.backup = BackupPath(claimed.file);
  claimed.names = WorkNamesFor(claimed.file);
  ThrowIfFailed(fs.Identify(claimed.file, claimed.file_info), kCannotCheck);
  ThrowIfFailed(fs.Identify(claimed.backup, claimed.backup_info), kCannotCheck);
}

// A wait for another run of this program that holds the file.
RunWait WaitForRun(FileSystem& fs, ProgressSink& progress, StopDuringWait stop) {
  return RunWait(fs, progress, std::string(kWaitingForRun), kRunWait, stop);
}

}  // namespace

FsStatus OpenTest(const std::string& path, FileSystem& fs) {
  if (path.empty()) return FsStatus::Fail(FsErrc::kNotFound, {});
  std::unique_ptr<InputFile> probe;
  return fs.OpenRead(path, probe);
}

bool PassesOpenTest(const std::string& path, FileSystem& fs) { return OpenTest(path, fs).ok(); }

bool PutBackFileOfCutOffSwap(const std::string& path, FileSystem& fs, ProgressSink& progress) {
  const std::string backup = BackupPath(path);
  // Told nothing: a run inside its swap ends it within moments.
  RunWait wait(fs, progress, {}, kRunWait, StopDuringWait::kEndsTheRun);
  for (;;) {
    std::optional<FileInfo> file, at_backup, at_temp;
    if (backup == path || !fs.Identify(path, file).ok() || file ||
        !fs.Identify(backup, at_backup).ok() || !at_backup ||
        at_backup->kind != FileKind::kRegular) {
      // Another run may have ended its swap since the open test or between these looks.
      return PassesOpenTest(path, fs);
    }
    // A run inside its swap holds the claim on the file under the backup name, whatever its work
    // names (another spelling of the path, the other system's program): it is waited for.
    std::unique_ptr<RunLock> lock;
    FileInfo locked;
    const FsStatus status = fs.LockRuns(backup, lock, locked);
    if (status.ok()) {
      // Unclaimed: a run cut off inside its swap left its temporary file beside it. Its work
      // names come from the file's path as the system resolves it, which the backup's tells.
      std::string resolved_backup;
      if (!fs.ResolveLink(backup, resolved_backup).ok()) return PassesOpenTest(path, fs);
      const std::string temp = WorkNamesFor(InFolderOf(resolved_backup, path)).temp;
      if (!fs.Identify(temp, at_temp).ok() || !at_temp || !fs.Rename(backup, path).ok()) {
        return PassesOpenTest(path, fs);
      }
      progress.AddLogLine(std::string(kFoundFileAsBackup) + path);
      return PassesOpenTest(path, fs);
    }
    if (status.errc != FsErrc::kBusy || !wait.Pause()) return false;
    if (PassesOpenTest(path, fs)) return true;
  }
}

FsStatus AwaitClaimAfterSwap(const std::string& path, FileSystem& fs, ProgressSink& progress,
                             std::unique_ptr<RunLock>& lock, FileInfo& locked) {
  // A stop ends the wait: what the run did stands, and what it could not finish stays.
  RunWait wait = WaitForRun(fs, progress, StopDuringWait::kEndsTheWait);
  for (;;) {
    FsStatus status = fs.LockRuns(path, lock, locked);
    if (status.ok() || (status.errc != FsErrc::kBusy && status.errc != FsErrc::kNotFound)) {
      return status;
    }
    if (!wait.Pause(status.errc == FsErrc::kBusy)) return status;
  }
}

void ClaimFile(const std::string& path, FileSystem& fs, ProgressSink& progress,
               std::unique_ptr<RunLock>& lock, ClaimedFile& claimed) {
  RunWait wait = WaitForRun(fs, progress, StopDuringWait::kEndsTheRun);
  for (;;) {
    FileInfo locked;
    const FsStatus status = fs.LockRuns(path, lock, locked);
    if (status.ok()) {
      IdentifyFileAndBackup(path, fs, claimed);
      if (claimed.file_info && claimed.file_info->MaybeSameFileAs(locked)) return;
      lock.reset();
    } else if (status.errc != FsErrc::kBusy && status.errc != FsErrc::kNotFound) {
      ThrowIfFailed(status, kCannotLock);
    }
    // kNotFound: gone for an instant inside another run's swap (Windows swaps in two steps); a
    // file that stays away is reported at the deadline.
    if (!wait.Pause(status.errc == FsErrc::kBusy)) {
      if (status.errc == FsErrc::kNotFound) ThrowIfFailed(status, kCannotLock);
      throw RunFailure{kBusy, {}};
    }
  }
}

}  // namespace tervane

#include "run_claim.h"

#include "run_failure.h"
#include "run_texts.h"

namespace tervane {

namespace {

constexpr int kRunWaitTries = static_cast<int>(kRunWait / kRetryPause);

// Finds the file behind a link, its backup name and its work names, and what stands at the file's
// and the backup's names now.
void IdentifyFileAndBackup(const std::string& path, FileSystem& fs, ClaimedFile& claimed) {
  ThrowIfFailed(fs.ResolveLink(path, claimed.file), kCannotResolveLink);
  claimed.backup = BackupPath(claimed.file);
  claimed.names = WorkNamesFor(claimed.file);
  ThrowIfFailed(fs.Identify(claimed.file, claimed.file_info), kCannotCheck);
  ThrowIfFailed(fs.Identify(claimed.backup, claimed.backup_info), kCannotCheck);
}

}  // namespace

bool PassesOpenTest(const std::string& path, FileSystem& fs) {
  std::unique_ptr<InputFile> probe;
  return !path.empty() && fs.OpenRead(path, probe).ok();
}

bool PutBackFileOfCutOffSwap(const std::string& path, FileSystem& fs, ProgressSink& progress) {
  const std::string backup = BackupPath(path);
  const std::string temp = WorkNamesFor(path).temp;
  for (int tries = 1;; ++tries) {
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
      // Unclaimed: a run cut off inside its swap left its temporary file beside it.
      if (!fs.Identify(temp, at_temp).ok() || !at_temp || !fs.Rename(backup, path).ok()) {
        return PassesOpenTest(path, fs);
      }
      progress.AddLogLine(std::string(kFoundFileAsBackup) + path);
      return PassesOpenTest(path, fs);
    }
    if (status.errc != FsErrc::kBusy || tries == kRunWaitTries) return false;
    progress.StillWorking();
    fs.PauseBeforeRetry();
    if (PassesOpenTest(path, fs)) return true;
  }
}

FsStatus AwaitClaimAfterSwap(const std::string& path, FileSystem& fs, ProgressSink& progress,
                             std::unique_ptr<RunLock>& lock, FileInfo& locked) {
  bool told = false;
  for (int tries = 1;; ++tries) {
    FsStatus status = fs.LockRuns(path, lock, locked);
    if (status.ok() || (status.errc != FsErrc::kBusy && status.errc != FsErrc::kNotFound) ||
        tries == kRunWaitTries) {
      return status;
    }
    if (status.errc == FsErrc::kBusy && !told) {
      progress.AddLogLine(kWaitingForRun);
      told = true;
    }
    try {
      progress.StillWorking();
    } catch (...) {
      return status;  // a stop: what the run did stands, and what it could not finish stays
    }
    fs.PauseBeforeRetry();
  }
}

void ClaimFile(const std::string& path, FileSystem& fs, ProgressSink& progress,
               std::unique_ptr<RunLock>& lock, ClaimedFile& claimed) {
  bool told = false;
  for (int tries = 1;; ++tries) {
    FileInfo locked;
    const FsStatus status = fs.LockRuns(path, lock, locked);
    if (status.ok()) {
      IdentifyFileAndBackup(path, fs, claimed);
      if (claimed.file_info && claimed.file_info->MaybeSameFileAs(locked)) return;
      lock.reset();
    } else if (status.errc == FsErrc::kNotFound) {
      // Gone for an instant inside another run's swap (Windows swaps in two steps); a file that
      // stays away is reported at the deadline.
      if (tries == kRunWaitTries) ThrowIfFailed(status, kCannotLock);
    } else if (status.errc != FsErrc::kBusy) {
      ThrowIfFailed(status, kCannotLock);
    } else if (!told) {
      progress.AddLogLine(kWaitingForRun);
      told = true;
    }
    if (tries == kRunWaitTries) throw RunFailure{kBusy, {}};
    progress.StillWorking();
    fs.PauseBeforeRetry();
  }
}

}  // namespace tervane

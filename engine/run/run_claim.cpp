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

}  // namespace

FsStatus OpenTest(const std::string& path, FileSystem& fs) {
  if (path.empty()) return FsStatus::Fail(FsErrc::kNotFound, {});
  std::unique_ptr<InputFile> probe;
  return fs.OpenRead(path, probe);
}

bool PassesOpenTest(const std::string& path, FileSystem& fs) { return OpenTest(path, fs).ok(); }

void ClaimFile(const std::string& path, FileSystem& fs, ProgressSink& progress,
               std::unique_ptr<RunLock>& lock, ClaimedFile& claimed) {
  RunWait wait(fs, progress, std::string(kWaitingForRun), kRunWait, StopDuringWait::kEndsTheRun);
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

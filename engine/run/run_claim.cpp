#include "run_claim.h"

#include "run_failure.h"
#include "run_texts.h"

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

Try ClaimTry(const FsStatus& status) {
  if (status.errc == FsErrc::kBusy) return Try::kAgain;
  if (status.errc == FsErrc::kNotFound) return Try::kAgainQuietly;
  return Try::kDone;
}

RunWait WaitForRun(FileSystem& fs, ProgressSink& progress, StopDuringWait stop) {
  return RunWait(fs, progress, std::string(kWaitingForRun), kRunWait, stop);
}

void ClaimFile(const std::string& path, FileSystem& fs, ProgressSink& progress,
               std::unique_ptr<RunLock>& lock, ClaimedFile& claimed) {
  FsStatus status;
  const bool done = WaitForRun(fs, progress, StopDuringWait::kEndsTheRun).Until([&] {
    FileInfo locked;
    status = fs.LockRuns(path, lock, locked);
    if (status.ok()) {
      IdentifyFileAndBackup(path, fs, claimed);
      if (claimed.file_info && claimed.file_info->MaybeSameFileAs(locked)) return Try::kDone;
      // A run that ended meanwhile put a new file at the name: the claim is taken on that one.
      lock.reset();
      return Try::kAgainQuietly;
    }
    const Try next = ClaimTry(status);
    if (next == Try::kDone) ThrowIfFailed(status, kCannotLock);
    return next;
  });
  if (done) return;
  // A file that stays away is reported at the deadline.
  if (status.errc == FsErrc::kNotFound) ThrowIfFailed(status, kCannotLock);
  throw RunFailure{kBusy, {}};
}

}  // namespace tervane

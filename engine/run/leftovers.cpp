#include "leftovers.h"

#include <optional>
#include <string_view>

#include "file_names.h"
#include "kept_copies.h"
#include "run_failure.h"
#include "run_texts.h"
#include "run_wait.h"

namespace tervane {

bool BackupIsLeftoverNameOfFile(FileSystem& fs, const ClaimedFile& claimed) {
  std::optional<FileInfo> temp;
  ThrowIfFailed(fs.Identify(claimed.names.temp, temp), kCannotCheck);
  return temp.has_value();
}

void ClearLeftovers(const std::string& path, FileSystem& fs, ProgressSink& progress,
                    std::unique_ptr<RunLock>& lock, ClaimedFile& claimed) {
  const auto remove = [&fs, &progress](const std::string& name, std::string_view found) {
    ThrowIfFailed(fs.Remove(name), kCannotClear);
    progress.AddLogLine(std::string(found) + name);
  };
  const auto backup_is_file = [&claimed] {
    return claimed.backup_info && claimed.file_info &&
           claimed.backup_info->SameFileAs(*claimed.file_info);
  };
  if (backup_is_file()) {
    remove(claimed.backup, kFoundBackupAsFile);
    // Windows keeps a removed name of a file that is open until its last handle closes, and the
    // claim holds one: the claim is taken anew, and what stands at the names looked at again.
    lock.reset();
    ClaimFile(path, fs, progress, lock, claimed);
    // A name still there is held by another program; the old backup set aside stays untouched.
    if (backup_is_file()) throw RunFailure{kCannotClear, claimed.backup};
  }
  std::optional<FileInfo> aside;
  ThrowIfFailed(fs.Identify(claimed.names.aside, aside), kCannotCheck);
  if (aside && !claimed.backup_info) {
    ThrowIfFailed(fs.Rename(claimed.names.aside, claimed.backup), kCannotClear);
    progress.AddLogLine(std::string(kFoundAside) + claimed.backup);
    ThrowIfFailed(fs.Identify(claimed.backup, claimed.backup_info), kCannotCheck);
  } else if (aside && aside->SameFileAs(*claimed.backup_info)) {
    // A second name of the backup, left by a run cut off while stepping aside (the backup may be a
    // link, whose second name is a name of the link itself).
    remove(claimed.names.aside, kFoundSecondName);
  } else if (aside && claimed.backup_info->kind == FileKind::kRegular) {
    // The backup that a run cut off after its swap had already replaced: kept, as that run would
    // have kept it; a link is removed, as the file it leads to stays where it is.
    KeptCopies kept_copies(fs, claimed.file);
    std::optional<std::string> second_name;
    if (aside->kind == FileKind::kRegular) {
      ThrowIfFailed(kept_copies.FindSecondName(*aside, second_name), kCannotClear);
    }
    if (aside->kind != FileKind::kRegular) {
      remove(claimed.names.aside, kFoundReplaced);
    } else if (second_name) {
      // Cut off while it moved into the kept copies: it is kept already, under both names.
      remove(claimed.names.aside, kFoundKeptSecondName);
    } else {
      std::string kept;
      ThrowIfFailed(kept_copies.Keep(claimed.names.aside, kept), kCannotClear);
      progress.AddLogLine(std::string(kFoundReplacedKept) + kept);
    }
  }
  std::optional<FileInfo> temp;
  ThrowIfFailed(fs.Identify(claimed.names.temp, temp), kCannotCheck);
  if (temp) remove(claimed.names.temp, kFoundTemp);
}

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

}  // namespace tervane

#include "run_files.h"

#include <stdexcept>
#include <string_view>

#include "file_names.h"
#include "run_failure.h"
#include "run_texts.h"
#include "run_wait.h"

namespace tervane {

namespace {

// Whether the table above RunFiles has the run's own move from one state to the next.
bool IsMove(RunState from, RunState to) {
  using enum RunState;
  switch (from) {
    case kNotBegun:
      return to == kTempMade;
    case kTempMade:
      return to == kBackupAside || to == kSaveAtBackupName || to == kEnded || to == kNotBegun;
    case kBackupAside:
      return to == kSaveAtBackupName || to == kSwapped || to == kTempMade;
    case kSaveAtBackupName:
      return to == kBackupAside || to == kTempMade;
    case kSwapped:
      return to == kEnded || to == kBackupAside;
    case kEnded:
      return to == kTempMade;
    case kBackupHalfAside:
    case kSaveLinkedAtBackup:
      return false;
  }
  return false;
}

}  // namespace

bool RunFiles::aside_left() const {
  return aside_ && (state_ == RunState::kBackupAside || state_ == RunState::kSaveAtBackupName ||
                    state_ == RunState::kSwapped);
}

RunState RunFiles::ObserveCutOffRun() {
  ThrowIfFailed(fs_.Identify(claimed_.names.aside, aside_), kCannotCheck);
  ThrowIfFailed(fs_.Identify(claimed_.names.temp, temp_), kCannotCheck);
  const std::optional<FileInfo>& backup = claimed_.backup_info;
  if (claimed_.BackupIsSecondNameOfFile()) {
    return temp_ ? RunState::kSaveLinkedAtBackup : RunState::kNotBegun;
  }
  if (aside_ && !backup) return RunState::kBackupAside;
  // The .old is a second name of the backup (the backup may be a link, whose second name is a name
  // of the link itself), or the backup that the cut-off run had already replaced.
  if (aside_ && aside_->SameFileAs(*backup)) return RunState::kBackupHalfAside;
  if (aside_ && backup->kind == FileKind::kRegular) return RunState::kSwapped;
  return temp_ ? RunState::kTempMade : RunState::kNotBegun;
}

void RunFiles::ClearLeftovers(RunState left, const std::string& path,
                              std::unique_ptr<RunLock>& lock) {
  while (left != RunState::kNotBegun && left != RunState::kEnded) {
    RunState reached = left;
    ThrowIfFailed(Repair(left, reached), kCannotClear);
    switch (left) {
      case RunState::kTempMade:
        progress_.AddLogLine(std::string(kFoundTemp) + claimed_.names.temp);
        break;
      case RunState::kBackupHalfAside:
        progress_.AddLogLine(std::string(kFoundSecondName) + claimed_.names.aside);
        break;
      case RunState::kSwapped:
        progress_.AddLogLine(std::string(kFoundReplaced) + claimed_.names.aside);
        break;
      case RunState::kBackupAside:
        progress_.AddLogLine(std::string(kFoundAside) + claimed_.backup);
        ThrowIfFailed(fs_.Identify(claimed_.backup, claimed_.backup_info), kCannotCheck);
        break;
      case RunState::kSaveLinkedAtBackup:
        progress_.AddLogLine(std::string(kFoundBackupAsFile) + claimed_.backup);
        // Windows keeps a removed name of a file that is open until its last handle closes, and
        // the claim holds one: the claim is taken anew, and what stands at the names looked at
        // again. A name still there is held by another program; the old backup set aside stays.
        lock.reset();
        ClaimFile(path, fs_, progress_, lock, claimed_);
        if (claimed_.BackupIsSecondNameOfFile()) throw RunFailure{kCannotClear, claimed_.backup};
        reached = ObserveCutOffRun();
        break;
      case RunState::kSaveAtBackupName:  // put right before the claim
      case RunState::kNotBegun:
      case RunState::kEnded:
        throw std::logic_error("no repair after the claim for this state");
    }
    left = reached;
  }
  temp_.reset();
  aside_.reset();
}

FsStatus RunFiles::CreateTemp(bool encrypted, std::unique_ptr<OutputFile>& file) {
  FsStatus status = fs_.CreateNew(claimed_.names.temp, encrypted, file);
  if (status.ok()) {
    MoveTo(RunState::kTempMade);
    temp_.emplace();
  }
  return status;
}

void RunFiles::SteppedAside(const FileInfo& backup) {
  MoveTo(RunState::kBackupAside);
  aside_ = backup;
}

void RunFiles::SwapPutBack(const FileInfo& new_content) {
  MoveTo(state_ == RunState::kSwapped ? RunState::kBackupAside : RunState::kTempMade);
  temp_ = new_content;
}

FsStatus RunFiles::Repair() {
  RunState reached = state_;
  FsStatus status = Repair(state_, reached);
  if (status.ok()) MoveTo(reached);
  return status;
}

void RunFiles::RollBack() {
  const RetryingFileSystem::ToTheEnd to_the_end(fs_);
  if (state_ == RunState::kBackupAside && !Repair().ok()) {
    // The old backup stays aside, named in the message; the .tmp still goes.
    RunState reached = state_;
    if (!Repair(RunState::kTempMade, reached).ok()) {
      progress_.AddLogLine(std::string(kLeftover) + claimed_.names.temp);
    }
    temp_.reset();
    return;
  }
  if (state_ == RunState::kTempMade && !Repair().ok()) {
    progress_.AddLogLine(std::string(kLeftover) + claimed_.names.temp);
  }
}

FsStatus RunFiles::Repair(RunState state, RunState& reached) {
  reached = Reached(state);
  const WorkNames& names = claimed_.names;
  switch (state) {
    case RunState::kTempMade:
      return fs_.Remove(names.temp);
    case RunState::kBackupHalfAside:
    case RunState::kSwapped:
      return fs_.Remove(names.aside);
    case RunState::kBackupAside:
      return fs_.Rename(names.aside, claimed_.backup);
    case RunState::kSaveLinkedAtBackup:
      return fs_.Remove(claimed_.backup);
    case RunState::kSaveAtBackupName:
      return fs_.Rename(claimed_.backup, claimed_.file);
    case RunState::kNotBegun:
    case RunState::kEnded:
      break;
  }
  throw std::logic_error("a state with nothing to repair");
}

RunState RunFiles::Reached(RunState state) const {
  const RunState without_aside = temp_ ? RunState::kTempMade : RunState::kNotBegun;
  switch (state) {
    case RunState::kSaveLinkedAtBackup:
    case RunState::kSaveAtBackupName:
      return aside_ ? RunState::kBackupAside : without_aside;
    case RunState::kSwapped:
      // A .tmp beside it is a later run's, cut off while writing.
      return temp_ ? RunState::kTempMade : RunState::kEnded;
    case RunState::kTempMade:
      return RunState::kNotBegun;
    case RunState::kBackupHalfAside:
    case RunState::kBackupAside:
    case RunState::kNotBegun:
    case RunState::kEnded:
      break;
  }
  return without_aside;
}

void RunFiles::MoveTo(RunState next) {
  if (!IsMove(state_, next)) throw std::logic_error("a move the run's states do not have");
  state_ = next;
  if (next == RunState::kTempMade || next == RunState::kNotBegun || next == RunState::kEnded) {
    aside_.reset();
  }
  // Swapped in, the new content stands at the save's name.
  if (next == RunState::kNotBegun || next == RunState::kSwapped || next == RunState::kEnded) {
    temp_.reset();
  }
}

bool PutBackFileOfCutOffSwap(const std::string& path, FileSystem& fs, ProgressSink& progress) {
  const std::string backup = BackupPath(path);
  bool at_its_name = false;
  // Logs nothing: a run inside its swap finishes it within moments.
  RunWait wait(fs, progress, {}, kRunWait, StopDuringWait::kEndsTheRun);
  wait.Until([&] {
    // The run inside its swap that was waited for has ended it.
    if (wait.waited() && PassesOpenTest(path, fs)) {
      at_its_name = true;
      return Try::kDone;
    }
    std::optional<FileInfo> file, at_backup, at_temp;
    if (backup == path || !fs.Identify(path, file).ok() || file ||
        !fs.Identify(backup, at_backup).ok() || !at_backup ||
        at_backup->kind != FileKind::kRegular) {
      // Another run may have ended its swap since the open test or between these looks.
      at_its_name = PassesOpenTest(path, fs);
      return Try::kDone;
    }
    // A run inside its swap holds the claim on the file under the backup name, whatever its work
    // names (another spelling of the path, the other system's program): it is waited for.
    std::unique_ptr<RunLock> lock;
    FileInfo locked;
    const FsStatus status = fs.LockRuns(backup, lock, locked);
    if (status.errc == FsErrc::kBusy) return Try::kAgain;
    if (!status.ok()) return Try::kDone;
    // Unclaimed: a run cut off inside its swap left its temporary file beside it. Its work names
    // come from the file's path as the system resolves it, which the backup's resolved path gives.
    std::string resolved_backup;
    if (fs.ResolveLink(backup, resolved_backup).ok()) {
      const std::string temp = WorkNamesFor(InFolderOf(resolved_backup, path)).temp;
      if (fs.Identify(temp, at_temp).ok() && at_temp && fs.Rename(backup, path).ok()) {
        progress.AddLogLine(std::string(kFoundFileAsBackup) + path);
      }
    }
    at_its_name = PassesOpenTest(path, fs);
    return Try::kDone;
  });
  return at_its_name;
}

}  // namespace tervane

// The files a run works with beside the save, and the states they pass through on disk: one owner
// for the names (the save, its backup, the run's temporary file and the old backup set aside), for
// what the run made at them, and for the repair of each state. The next run's repair of what a
// cut-off run left and a failed run's rollback are the same repair.
//
// A run's states, as docs/safety.md names them in "A run's states":
//
//   state                 what stands beside the save            its repair, and the state reached
//   kNotBegun             nothing of the run's                   none
//   kTempMade             the .tmp                               the .tmp removed: kNotBegun
//   kBackupHalfAside      the backup under its name and the      the .old removed: kTempMade
//                         .old (Linux, inside the rename), .tmp
//   kBackupAside          the .old, no backup name, the .tmp     the .old put back at the backup
//                                                                name: kTempMade
//   kSaveLinkedAtBackup   the backup name a second name of the   the backup name removed:
//                         save (Linux, inside the swap), the     kBackupAside with an .old, else
//                         .tmp, maybe the .old                   kTempMade
//   kSaveAtBackupName     the save under the backup name, its    the save given its name back:
//                         own name free (Windows, or no hard     kBackupAside with an .old, else
//                         links), the .tmp, maybe the .old       kTempMade
//   kSwapped              the .old beside the new backup         the .old removed: kEnded
//   kEnded                nothing of the run's                   none
//
// Where a state's .tmp is already gone, its repair reaches kNotBegun instead of kTempMade; where
// a .tmp stands beside kSwapped's .old (a later run cut off while writing), its repair reaches
// kTempMade.
//
// A run moves on through them in this order (RunFiles::MoveTo):
//
//   kNotBegun -> kTempMade -> kBackupAside -> kSwapped -> kEnded
//                       \                 \-> kSaveAtBackupName -> (its repair)
//                        \-> kEnded (no old backup), kSaveAtBackupName
//
// and back where the look after the swap finds another program's file at the backup name (the
// swap put back: kSwapped -> kBackupAside, kEnded -> kTempMade), or another program's file took
// the save's free name inside kSaveAtBackupName (to where its repair leads).
//
// kBackupHalfAside and kSaveLinkedAtBackup pass inside one call of the file system (a rename made
// of a link and an unlink, a swap that links first), so only a cut-off run leaves them. Any other
// move, and a repair of a state that has none, throws std::logic_error: it is a fault of this
// program, never of the disk.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "file_system.h"
#include "progress_sink.h"
#include "retrying_file_system.h"
#include "run_claim.h"

namespace tervane {

enum class RunState {
  kNotBegun,
  kTempMade,
  kBackupHalfAside,
  kBackupAside,
  kSaveLinkedAtBackup,
  kSaveAtBackupName,
  kSwapped,
  kEnded,
};

// Owns the run's work files at the names of claimed: what the run made there, and their repair.
// Every call reports failure as the run's steps do (RunFailure), except where it says otherwise.
class RunFiles {
 public:
  RunFiles(RetryingFileSystem& fs, ProgressSink& progress, ClaimedFile& claimed)
      : fs_(fs), progress_(progress), claimed_(claimed) {}
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  RetryingFileSystem& fs() const { return fs_; }
  ProgressSink& progress() const { return progress_; }
  const ClaimedFile& claimed() const { return claimed_; }
  RunState state() const { return state_; }
  // Whether the old backup stands aside still, under its work name (names.aside).
  bool aside_left() const;

  // What a run cut off before this one left at the claimed names: the state it was in, or
  // kNotBegun where nothing of a run's stands there. A second name of the save at the backup name
  // without a temporary file beside it is the person's own, not a run's. Throws RunFailure when it
  // cannot look.
  RunState ObserveCutOffRun();

  // Puts right what a cut-off run left, observed as left (see the table above), state by state,
  // and logs what it put right. Never deletes the only copy of the save or of a backup.
  // May take the claim at path anew (lock, and the claimed names). Throws RunFailure when something
  // cannot be put right; what this run made is then still nothing.
  void ClearLeftovers(RunState left, const std::string& path, std::unique_ptr<RunLock>& lock);

  // The run's own moves: each checks the move against the table.
  // Creates the temporary file (kNotBegun to kTempMade); fails as FileSystem::CreateNew does.
  FsStatus CreateTemp(bool encrypted, std::unique_ptr<OutputFile>& file);
  // The old backup, as it stood, stepped aside to names.aside (kTempMade to kBackupAside).
  void SteppedAside(const FileInfo& backup);
  // The swap left the save under the backup name (to kSaveAtBackupName), or swapped the new content
  // in (to kSwapped with an old backup set aside, else kEnded).
  void HalfSwapped() { MoveTo(RunState::kSaveAtBackupName); }
  void Swapped() { MoveTo(aside_ ? RunState::kSwapped : RunState::kEnded); }
  // Inside kSaveAtBackupName another program put its file at the save's free name: the save stays
  // the backup, and the run is where that state's repair leads (kBackupAside with an old backup
  // set aside, else kTempMade), whose rollback removes the .tmp.
  void NameTakenInsideSwap() { MoveTo(Reached(RunState::kSaveAtBackupName)); }
  // After the swap the new content (as it stood: new_content) went back to the temporary name, and
  // another program's file to the save's: from kSwapped to kBackupAside, from kEnded to kTempMade.
  void SwapPutBack(const FileInfo& new_content);
  // The old backup set aside, as it stepped aside; only in kSwapped.
  const FileInfo& aside() const { return *aside_; }

  // Repairs the run's own state one row of the table (the save given its name back, the .old put
  // back or removed, the .tmp removed); fails, staying in its state, as the file system's call
  // does. Stops nothing: the caller decides what a failure ends.
  FsStatus Repair();

  // Undoes what a failed run made, by the same repair: puts the old backup back and removes the
  // temporary file (even where the old backup cannot be put back: the save is at its name). Leaves
  // kSaveAtBackupName as it is, for the next run, which knows it by the .tmp. Names what it cannot
  // remove in a log line; what it cannot put back, by aside_left(). Never fails otherwise.
  void RollBack();

 private:
  // Takes the step of state's row, and sets reached to the state the step leads to.
  FsStatus Repair(RunState state, RunState& reached);
  // The state that state's repair reaches, by what stands at the work names.
  RunState Reached(RunState state) const;
  // Moves the run's own state to next, or throws std::logic_error where the table has no such move.
  void MoveTo(RunState next);

  RetryingFileSystem& fs_;
  ProgressSink& progress_;
  ClaimedFile& claimed_;
  RunState state_ = RunState::kNotBegun;
  // What stands at names.temp and names.aside, as the run made or found it.
  std::optional<FileInfo> temp_;
  std::optional<FileInfo> aside_;
};

// The repair of kSaveAtBackupName, which comes before the claim, since the save's own name is free:
// a swap between its two steps (on Windows, or on a file system without hard links) leaves the
// file under its backup name beside the run's temporary file. While another run is inside it,
// waits for its end; after a run cut off there, gives the file its name back. False when the file
// is still not at its name.
bool PutBackFileOfCutOffSwap(const std::string& path, FileSystem& fs, ProgressSink& progress);

}  // namespace tervane

// A run's claim on its file against other runs of this program, with the wait for one that holds
// it, and what the claim finds at the file's and its backup's names.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "file_names.h"
#include "file_system.h"
#include "progress_sink.h"
#include "run_wait.h"

namespace tervane {

// How long a run waits for another run of this program on the same file to end: long enough for
// a large save, short enough that a person or a script is not kept waiting without a word.
inline constexpr std::chrono::seconds kRunWait{10};

// What a claim found: the file itself (where a link leads), its backup and work names, and what
// stood at the file's and the backup's names when the claim was taken.
struct ClaimedFile {
  std::string file;
  std::string backup;
  WorkNames names;
  std::optional<FileInfo> file_info;
  std::optional<FileInfo> backup_info;

  // Whether the backup name is a second name (a hard link) of the file itself: a run cut off
  // inside its swap leaves it so beside its temporary file; any other is the person's own.
  bool BackupIsSecondNameOfFile() const {
    return backup_info && file_info && backup_info->SameFileAs(*file_info);
  }
};

// How the wait for a claim treats a try's status: kBusy (another run holds the file) is waited
// out and logged; kNotFound (the name is free for an instant inside another run's swap, as
// Windows swaps in two steps) is waited out quietly; anything else ends the wait.
Try ClaimTry(const FsStatus& status);

// A wait of at most kRunWait for another run of this program, which logs that it waits.
RunWait WaitForRun(FileSystem& fs, ProgressSink& progress, StopDuringWait stop);

// Opens the file at path for reading and closes it again: fails as FileSystem::OpenRead does,
// with kNotFound for an empty path.
FsStatus OpenTest(const std::string& path, FileSystem& fs);

// Whether the file at path can be opened for reading. Never fails otherwise.
bool PassesOpenTest(const std::string& path, FileSystem& fs);

// Claims the file at path against other runs of this program, waiting up to kRunWait for one that
// holds it; lock holds the claim, and claimed what it found. A run that ended meanwhile may have
// put a new file at the name: the claim is then taken again, on that file. Throws RunFailure when
// it cannot claim or look; lock may then hold a claim, which the caller ends with its clean-up.
void ClaimFile(const std::string& path, FileSystem& fs, ProgressSink& progress,
               std::unique_ptr<RunLock>& lock, ClaimedFile& claimed);

}  // namespace tervane

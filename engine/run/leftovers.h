// The repair of what a run of this program cut off at any moment left beside the file.
#pragma once

#include <memory>
#include <string>

#include "file_system.h"
#include "progress_sink.h"
#include "run_claim.h"

namespace tervane {

// A run cut off inside its swap leaves the backup name as a second name of the file, beside its
// temporary file; any other second name at the backup name is the file's own, not a backup.
// Throws RunFailure when it cannot look.
bool BackupIsLeftoverNameOfFile(FileSystem& fs, const ClaimedFile& claimed);

// Puts right what a run of this program cut off at any moment left beside the claimed file (see
// docs/safety.md), without ever deleting the only copy of the file or of a backup (an old backup
// that a cut-off swap replaced goes to the kept copies, kept_copies.h), and tells the log what it
// put right. May take the claim at path anew (lock, claimed). Throws RunFailure when
// something cannot be put right.
void ClearLeftovers(const std::string& path, FileSystem& fs, ProgressSink& progress,
                    std::unique_ptr<RunLock>& lock, ClaimedFile& claimed);

// A swap between its two steps (on Windows, or on a file system without hard links) leaves the
// file under its backup name, its own name free, beside the run's temporary file. While another
// run is inside it, waits for its end; after a run cut off there, gives the file its name back.
// False when the file is still not at its name.
bool PutBackFileOfCutOffSwap(const std::string& path, FileSystem& fs, ProgressSink& progress);

}  // namespace tervane

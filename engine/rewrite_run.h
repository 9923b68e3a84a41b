// The rewrite run: rewrites one save file in place, keeping its former content as a backup; and
// its undo, which swaps the backup and the file.
#pragma once

#include <string>

#include "file_system.h"
#include "run_window.h"

namespace tervane {

// Rewrites the file at utf8_path: every line whose upper-cased key equals the key name and whose
// value is greater than the threshold becomes "name=replacement"; the former content is kept under
// the backup path beside the file (beside the file a link leads to, for a link). Reports progress
// and every failure through the window; on any failure, and when another program changes the file
// meanwhile, the file keeps the content it has and nothing stray is left on disk. A threshold or a
// matched value that is no integer throws EConvertError, and any other exception that leaves the
// window's operations is let through, both after the run has cleaned up, shown the former total
// and enabled the run controls. Expects the caller to have disabled the run controls.
void FileExecute(const std::string& utf8_path, RunWindow& window, FileSystem& fs);

// The same, on the machine's own file system.
void FileExecute(const std::string& utf8_path, RunWindow& window);

// Swaps the file at utf8_path and its backup, with a run's safety: the file takes the backup's
// content and the backup the file's, so that a second call undoes the first. Reports like
// FileExecute; a missing backup is a failure. Lets exceptions of the window through after cleaning
// up.
void RestoreBackup(const std::string& utf8_path, RunWindow& window, FileSystem& fs);

// The same, on the machine's own file system.
void RestoreBackup(const std::string& utf8_path, RunWindow& window);

}  // namespace tervane

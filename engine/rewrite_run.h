// The rewrite run: rewrites one save file in place, keeping its former content as a backup.
#pragma once

#include <string>

#include "file_system.h"
#include "run_window.h"

namespace tervane {

// Rewrites the file at utf8_path: every line whose upper-cased key equals the key name and whose
// value is greater than the threshold becomes "name=replacement"; the former content is kept under
// the backup path beside the file. Reports progress and every failure through the window; on any
// failure the file keeps its former content and nothing stray is left on disk. A threshold or a
// matched value that is no integer throws EConvertError after the run has cleaned up and enabled
// the run controls. Expects the caller to have disabled the run controls.
void FileExecute(const std::string& utf8_path, RunWindow& window, FileSystem& fs);

// The same, on the machine's own file system.
void FileExecute(const std::string& utf8_path, RunWindow& window);

}  // namespace tervane

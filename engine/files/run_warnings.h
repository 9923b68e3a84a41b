// What a person is warned of before a run or a restore on a save: the one list, which the window
// and the command line both show, each in its own words where the words are its own.
#pragma once

#include <cstdint>
#include <string>

#include "file_system.h"

namespace tervane {

struct RunWarnings {
  // The files beside the save that share its backup, as the engine words it (SharedBackupWarning,
  // backup_sharers.h); empty where there are none. UTF-8.
  std::string shared_backup;
  // How many other names (hard links) the save has: a run leaves them with the former content,
  // and only the name given gets the new one. 0 where it has none.
  std::uint64_t other_names = 0;
};

// The warnings before a run or a restore on path (beside the file a link leads to). A look that
// fails warns of nothing: the looks are no step of a run.
RunWarnings WarningsBeforeRun(const std::string& path, FileSystem& fs);

// The same, on the machine's own file system.
RunWarnings WarningsBeforeRun(const std::string& path);

}  // namespace tervane

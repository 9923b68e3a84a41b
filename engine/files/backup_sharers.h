// The other files beside a save that keep their backup under the save's own backup name (world.cfg
// beside world.scp: both world.bak), so that a run on either replaces the other's backup.
#pragma once

#include <string>
#include <vector>

#include "file_system.h"

namespace tervane {

// A save's backup and the other files that share it.
struct BackupSharers {
  std::string backup;               // the backup's name, without its folder; UTF-8
  std::vector<std::string> others;  // the other files' names, sorted; UTF-8
};

// The backup of path and the other files in the save's folder (beside the file a link leads to)
// whose backup name is the save's; others is empty when there are none, and also when the folder
// cannot be listed: the search is no step of a run.
BackupSharers FindBackupSharers(const std::string& path, FileSystem& fs);

// The warning to show before a run or a restore on path, naming the backup and the files that
// share it (FindBackupSharers); empty when there are none. UTF-8.
std::string SharedBackupWarning(const std::string& path, FileSystem& fs);

}  // namespace tervane

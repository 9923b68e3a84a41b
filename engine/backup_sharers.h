// The other files beside a save that keep their backup under the save's own backup name (world.cfg
// beside world.scp: both world.bak), so that a run on either replaces the other's backup.
#pragma once

#include <string>

#include "file_system.h"

namespace tervane {

// The warning to show before a run or a restore on path, naming the backup and the other files in
// the save's folder (beside the file a link leads to) whose backup name is the save's, sorted;
// empty when there are none. UTF-8. Empty too when the folder cannot be listed: the warning is no
// step of the run.
std::string SharedBackupWarning(const std::string& path, FileSystem& fs);

// The same, on the machine's own file system.
std::string SharedBackupWarning(const std::string& path);

}  // namespace tervane

// Names the backup beside a save file: its folder and base name with the extension "bak".
#pragma once

#include <string>
#include <string_view>

namespace tervane {

// Splits path into its folder (up to and including the last "\" or "/") and the file name's part
// before its first "."; both empty for an empty path. A file named " " (possible outside Windows)
// keeps its name like any other. Never fails.
void SharePath(std::string_view path, std::string& folder, std::string& base_name);

// folder + base name + ".bak".
std::string BackupPath(std::string_view path);

}  // namespace tervane

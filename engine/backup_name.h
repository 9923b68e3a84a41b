// Names the backup beside a save file: its folder and base name with the extension "bak".
#pragma once

#include <string>
#include <string_view>

namespace tervane {

// Splits path into its folder (up to and including the last "\" or "/") and the file name's part
// before its first "."; both empty for an empty path. A file named " " (possible outside Windows)
// keeps its name like any other. Never fails.
void SplitPath(std::string_view path, std::string& folder, std::string& base_name);

// folder + base name + ".bak".
std::string BackupPath(std::string_view path);

// The names a run on a file works with beside it: the new content until it is swapped in, and the
// old backup while it steps aside. Short, so that they fit wherever the file's name fits, and the
// same for every run on that file name (letter case aside), so that a run finds what a run cut off
// before it left.
struct WorkNames {
  std::string temp;   // folder + "~tervane-" + 16 hex digits + ".tmp"
  std::string aside;  // the same with ".old"
};
WorkNames WorkNamesFor(std::string_view path);

}  // namespace tervane

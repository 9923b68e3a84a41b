// The FILEs of a command line as the runs take them. On Windows a FILE holding a wildcard (* or ?)
// is expanded here, as cmd hands it over as typed and Windows console programs expand it
// themselves; elsewhere the shell has expanded it already, and a name may hold those characters.
#pragma once

#include <string>
#include <vector>

namespace tervane::cli {

// One file to run on, or a pattern that named none.
struct FileToRun {
  std::string path;  // UTF-8; the pattern itself where it matched nothing
  bool unmatched_pattern = false;
};

// Each of paths (UTF-8) in turn: a name as it is, a pattern (Windows) as the files it matches in
// its folder, sorted by name, its folder part kept; folders are no match. A pattern that matches
// no file, or whose folder cannot be searched, gives one entry marked unmatched. Never throws but
// for memory.
std::vector<FileToRun> FilesToRun(const std::vector<std::string>& paths);

}  // namespace tervane::cli

/*
 * Passes each path on as its own entry, in order, with unmatched_pattern left false.
 */
#include "file_patterns.h"

namespace tervane::cli {

std::vector<FileToRun> FilesToRun(const std::vector<std::string>& paths) {
  std::vector<FileToRun> files;
  files.reserve(paths.size());
  for (const std::string& path : paths) files.push_back({path});
  return files;
}

}  // namespace tervane::cli

// How POSIX systems spell and tell apart file names.
#include "file_names.h"

namespace tervane {

std::string_view FolderSeparators() { return "/"; }

// Two names in one folder are one file only when they are the same bytes; a file system that
// folds case (FAT, a case-folding ext4 folder) merely gives one file two keys, so a run may leave
// a cut-off run's work file unfound there, but never takes another file's.
std::string WorkNameKey(std::string_view path) {
  const std::size_t separator = path.find_last_of('/');
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

}  // namespace tervane

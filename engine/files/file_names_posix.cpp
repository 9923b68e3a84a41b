// How POSIX systems spell and tell apart file names.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "file_names.h"
#include "handles_posix.h"

namespace tervane {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string SwappedAsciiCase(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') {
      c = LowerAscii(c);
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return name;
}

// The names listed in an open folder, from its start.
std::vector<std::string> NamesIn(DIR* listing) {
  ::rewinddir(listing);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  return names;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether names that differ only in letter case are one file in folder (FAT, exFAT, a
// case-folding ext4 folder): a name listed there is found in other letters too, though the folder
// lists no such name, before or after. Inode numbers cannot tell: FUSE drivers number each
// spelling apart. A twin made in between would show in the second listing: two files never
// count as one.
bool FoldsCase(const std::string& folder) {
  const UniqueDir listing(::opendir(folder.c_str()));
  if (!listing) return false;
  const std::vector<std::string> names = NamesIn(listing.get());
  for (const std::string& name : names) {
    const std::string swapped = SwappedAsciiCase(name);
    if (swapped == name) continue;  // no letter to tell by
    if (Holds(names, swapped)) return false;
    std::string swapped_path = folder;
    swapped_path.append("/").append(swapped);
    struct stat status {};
    return ::lstat(swapped_path.c_str(), &status) == 0 && !Holds(NamesIn(listing.get()), swapped);
  }
  return false;
}

}  // namespace

std::string_view FolderSeparators() { return "/"; }

// Two names in one folder are one file when they are the same bytes, or, where the folder folds
// case, the same but for the case of ASCII letters. A file system that folds the case of other
// letters too (FAT's Cyrillic) merely gives one file two keys there, so a run may leave a cut-off
// run's work file unfound, but never takes another file's.
std::string WorkNameKey(std::string_view path) {
  const std::size_t separator = path.find_last_of('/');
  std::string name(separator == std::string_view::npos ? path : path.substr(separator + 1));
  const std::string folder(separator == std::string_view::npos ? std::string_view(".")
                           : separator == 0                    ? std::string_view("/")
                                                               : path.substr(0, separator));
  if (FoldsCase(folder)) std::transform(name.begin(), name.end(), name.begin(), LowerAscii);
  return name;
}

}  // namespace tervane

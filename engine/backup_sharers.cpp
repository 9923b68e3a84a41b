/*
 * Finds the clashing files by computing each neighbour's backup name with BackupPath and comparing
 * it with the save's own. The one-argument overload makes the system's file system and passes it
 * to the other.
 */
#include "backup_sharers.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "backup_name.h"
#include "run_texts.h"

namespace tervane {

std::string SharedBackupWarning(const std::string& path, FileSystem& fs) {
  std::string file;
  std::vector<std::string> names;
  if (path.empty() || !fs.ResolveLink(path, file).ok() || !fs.ListFolder(file, names).ok()) {
    return {};
  }
  std::string folder, base_name;
  SplitPath(file, folder, base_name);
  const std::string backup = BackupPath(file);
  std::vector<std::string> others;
  for (const std::string& name : names) {
    const std::string other = folder + name;
    // The backup must be skipped by name: world.bak maps to world.bak itself and would otherwise
    // be listed. A name like world.old.scp does count, as its base name ends at the first dot.
    if (other == file || other == backup || BackupPath(other) != backup) continue;
    std::optional<FileInfo> info;
    // A name that is gone since the listing leaves info empty and is passed over.
    if (fs.Identify(other, info).ok() && info && info->kind != FileKind::kDirectory) {
      others.push_back(name);
    }
  }
  if (others.empty()) return {};
  std::sort(others.begin(), others.end());
  std::string text = std::string(kSharedBackupStart) + backup.substr(folder.size()) +
                     std::string(kSharedBackupOthers);
  for (std::size_t i = 0; i < others.size(); ++i) {
    if (i != 0) text += ", ";
    text += others[i];
  }
  return text + std::string(kSharedBackupEnd);
}

std::string SharedBackupWarning(const std::string& path) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  return SharedBackupWarning(path, *fs);
}

}  // namespace tervane

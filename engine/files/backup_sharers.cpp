#include "backup_sharers.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "file_names.h"
#include "run_texts.h"

namespace tervane {

BackupSharers FindBackupSharers(const std::string& path, FileSystem& fs) {
  BackupSharers sharers;
  std::string file;
  std::vector<std::string> names;
  if (path.empty() || !fs.ResolveLink(path, file).ok() || !fs.ListFolder(file, names).ok()) {
    return sharers;
  }
  std::string folder, base_name;
  SplitPath(file, folder, base_name);
  const std::string backup = BackupPath(file);
  sharers.backup = backup.substr(folder.size());
  for (const std::string& name : names) {
    const std::string other = folder + name;
    if (other == file || other == backup || BackupPath(other) != backup) continue;
    std::optional<FileInfo> info;
    if (fs.Identify(other, info).ok() && info && info->kind != FileKind::kDirectory) {
      sharers.others.push_back(name);
    }
  }
  std::sort(sharers.others.begin(), sharers.others.end());
  return sharers;
}

std::string SharedBackupWarning(const std::string& path, FileSystem& fs) {
  const BackupSharers sharers = FindBackupSharers(path, fs);
  if (sharers.others.empty()) return {};
  std::string text =
      std::string(kSharedBackupStart) + sharers.backup + std::string(kSharedBackupOthers);
  for (std::size_t i = 0; i < sharers.others.size(); ++i) {
    if (i != 0) text += ", ";
    text += sharers.others[i];
  }
  return text + std::string(kSharedBackupEnd);
}

std::string SharedBackupWarning(const std::string& path) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  return SharedBackupWarning(path, *fs);
}

}  // namespace tervane

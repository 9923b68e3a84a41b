#include "backup_sharers.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "file_names.h"
#include "run_texts.h"

namespace tervane {

namespace {

// Whether a and b are the same but for the case of ASCII letters.
bool SameButForCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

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
  // Names are compared as the system tells files apart: where case is folded (FAT, exFAT,
  // Windows), World.cfg keeps world.bak too. Only names alike but for case need the closer look,
  // and only they make the keys: a key costs the system a look at every folder on the path (under
  // Wine a few milliseconds each).
  std::optional<std::pair<std::string, std::string>> keys;  // the backup's and the file's
  for (const std::string& name : names) {
    const std::string other = folder + name;
    const std::string other_backup = BackupPath(other);
    if (other == file || other == backup || !SameButForCase(other_backup, backup)) continue;
    if (other_backup != backup) {
      if (!keys) keys.emplace(WorkNameKey(backup), WorkNameKey(file));
      const auto& [backup_key, file_key] = *keys;
      const std::string other_key = WorkNameKey(other);
      if (other_key == file_key || other_key == backup_key ||
          WorkNameKey(other_backup) != backup_key) {
        continue;
      }
    }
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

}  // namespace tervane

/*
 * Gathers the warnings by querying the file system, each look on its own, so one that finds
 * nothing leaves the other's result standing.
 */
#include "run_warnings.h"

#include <memory>
#include <optional>

#include "backup_sharers.h"

namespace tervane {

RunWarnings WarningsBeforeRun(const std::string& path, FileSystem& fs) {
  RunWarnings warnings;
  warnings.shared_backup = SharedBackupWarning(path, fs);
  std::string file;
  std::optional<FileInfo> info;
  // ResolveLink must come first, as it fills in the name that Identify takes.
  if (fs.ResolveLink(path, file).ok() && fs.Identify(file, info).ok() && info &&
      info->kind == FileKind::kRegular && info->names >= 2) {
    warnings.other_names = info->names - 1;
  }
  return warnings;
}

RunWarnings WarningsBeforeRun(const std::string& path) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  return WarningsBeforeRun(path, *fs);
}

}  // namespace tervane

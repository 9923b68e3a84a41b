/*
 * Previews a run by remembering names instead of changing the disk. Remove and CreateNew record
 * their paths in two sets, which later calls consult before the real file system's answer counts.
 * Paths match by exact spelling.
 */
#include "dry_run_file_system.h"

namespace tervane {

namespace {

class DiscardedOutput : public OutputFile {
 public:
  FsStatus Write(const char*, std::size_t) override { return FsStatus::Ok(); }
  FsStatus Commit() override { return FsStatus::Ok(); }
};

}  // namespace

FsStatus DryRunFileSystem::LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                                    FileInfo& locked) {
  // A file the preview made is not on the disk, so the real file system could not lock it; the
  // caller gets a plain RunLock and a default FileInfo instead.
  if (!created_.contains(path)) return next().LockRuns(path, lock, locked);
  lock = std::make_unique<RunLock>();
  locked = FileInfo{};
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) {
  // A real creation fails on an existing name; the preview must not pass where the run would not.
  std::optional<FileInfo> existing;
  if (FsStatus status = next().Identify(path, existing); !status.ok()) return status;
  // A removed file still stands on the disk, so Identify still reports it; removed_ overrules
  // that.
  if (existing && !removed_.contains(path)) return FsStatus::Fail(FsErrc::kAlreadyExists, path);
  file = std::make_unique<DiscardedOutput>();
  created_.insert(path);
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::Rename(const std::string&, const std::string&) { return FsStatus::Ok(); }

FsStatus DryRunFileSystem::Remove(const std::string& path) {
  removed_.insert(path);
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::Replace(const std::string&, const std::string&, const std::string&) {
  return FsStatus::Ok();
}

}  // namespace tervane

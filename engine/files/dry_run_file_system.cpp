#include "dry_run_file_system.h"

#include "file_names.h"

namespace tervane {

namespace {

// Takes every byte and keeps none, counting them; the flush fails where the disk would have no
// room for them.
class SizedOutput : public OutputFile {
 public:
  SizedOutput(FileSystem& real, std::string path) : real_(real), path_(std::move(path)) {}
  FsStatus Write(const char*, std::size_t size) override {
    size_ += size;
    return FsStatus::Ok();
  }
  FsStatus Commit() override { return real_.CanHold(path_, size_); }

 private:
  FileSystem& real_;
  std::string path_;
  std::uint64_t size_ = 0;
};

}  // namespace

FsStatus DryRunFileSystem::LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                                    FileInfo& locked) {
  if (!created_.contains(path)) return next().LockRuns(path, lock, locked);
  lock = std::make_unique<RunLock>();
  locked = FileInfo{};
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::CreateNew(const std::string& path, bool /*encrypted*/,
                                     std::unique_ptr<OutputFile>& file) {
  // A real creation fails on an existing name; the preview must not pass where the run would not.
  std::optional<FileInfo> existing;
  if (FsStatus status = next().Identify(path, existing); !status.ok()) return status;
  if (existing && !removed_.contains(path)) return FsStatus::Fail(FsErrc::kAlreadyExists, path);
  if (FsStatus status = next().CanTakeName(path); !status.ok()) return status;
  file = std::make_unique<SizedOutput>(next(), path);
  created_.insert(path);
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::CreateFolder(const std::string& path) {
  std::optional<FileInfo> existing;
  if (FsStatus status = next().Identify(path, existing); !status.ok()) return status;
  if (existing) return FsStatus::Fail(FsErrc::kAlreadyExists, path);
  if (FsStatus status = next().CanTakeName(path); !status.ok()) return status;
  folders_.insert(path + std::string(FolderSeparators().substr(0, 1)));
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::CanTakeName(const std::string& path) {
  std::string folder, base_name;
  SplitPath(path, folder, base_name);
  if (folders_.contains(folder)) return FsStatus::Ok();
  return next().CanTakeName(path);
}

FsStatus DryRunFileSystem::Rename(const std::string& from, const std::string&) {
  return next().CanTakeName(from);
}

FsStatus DryRunFileSystem::Remove(const std::string& path) {
  removed_.insert(path);
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::Replace(const std::string& path, const std::string&,
                                   const std::string&) {
  FsStatus status = next().CanTakeName(path);
  // The new content would stand at the name now: claiming it is claiming a file the run made.
  if (status.ok()) created_.insert(path);
  return status;
}

}  // namespace tervane

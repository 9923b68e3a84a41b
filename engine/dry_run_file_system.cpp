#include "dry_run_file_system.h"

namespace tervane {

namespace {

// Takes every byte and keeps none; the flush fails where the disk would have no room for them.
class DiscardedOutput : public OutputFile {
 public:
  DiscardedOutput(FileSystem& real, std::string path) : real_(real), path_(std::move(path)) {}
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

FsStatus DryRunFileSystem::OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) {
  return real_.OpenRead(path, file);
}

FsStatus DryRunFileSystem::CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) {
  // A real creation fails on an existing name; the preview must not pass where the run would not.
  std::optional<FileInfo> existing;
  if (FsStatus status = real_.Identify(path, existing); !status.ok()) return status;
  if (existing) return FsStatus::Fail(FsErrc::kAlreadyExists, path);
  if (FsStatus status = real_.CanTakeName(path); !status.ok()) return status;
  file = std::make_unique<DiscardedOutput>(real_, path);
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::Identify(const std::string& path, std::optional<FileInfo>& info) {
  return real_.Identify(path, info);
}

FsStatus DryRunFileSystem::ResolveLink(const std::string& path, std::string& target) {
  return real_.ResolveLink(path, target);
}

FsStatus DryRunFileSystem::Rename(const std::string& from, const std::string&) {
  return real_.CanTakeName(from);
}

FsStatus DryRunFileSystem::Remove(const std::string&) { return FsStatus::Ok(); }

FsStatus DryRunFileSystem::Replace(const std::string& path, const std::string&,
                                   const std::string&) {
  return real_.CanTakeName(path);
}

}  // namespace tervane

#include "dry_run_file_system.h"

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

std::optional<std::string> DryRunFileSystem::RealName(const std::string& path) const {
  const auto moved = moved_.find(path);
  return moved == moved_.end() ? path : moved->second;
}

FsStatus DryRunFileSystem::OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) {
  const std::optional<std::string> real = RealName(path);
  if (!real) return FsStatus::Fail(FsErrc::kNotFound, path);
  return next().OpenRead(*real, file);
}

FsStatus DryRunFileSystem::LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                                    FileInfo& locked) {
  const std::optional<std::string> real = RealName(path);
  if (!created_.contains(path)) {
    if (!real) return FsStatus::Fail(FsErrc::kNotFound, path);
    return next().LockRuns(*real, lock, locked);
  }
  lock = std::make_unique<RunLock>();
  locked = FileInfo{};
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::CreateNew(const std::string& path, bool /*encrypted*/,
                                     std::unique_ptr<OutputFile>& file) {
  // A real creation fails on an existing name; the preview must not pass where the run would not.
  std::optional<FileInfo> existing;
  if (FsStatus status = Identify(path, existing); !status.ok()) return status;
  if (existing) return FsStatus::Fail(FsErrc::kAlreadyExists, path);
  if (FsStatus status = next().CanTakeName(path); !status.ok()) return status;
  file = std::make_unique<SizedOutput>(next(), path);
  created_.insert(path);
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::Identify(const std::string& path, std::optional<FileInfo>& info) {
  const std::optional<std::string> real = RealName(path);
  if (!real) {
    info.reset();
    return FsStatus::Ok();
  }
  return next().Identify(*real, info);
}

FsStatus DryRunFileSystem::HoldForSwap(const std::string& path, std::unique_ptr<InputFile>& held) {
  const std::optional<std::string> real = RealName(path);
  if (!real) return FsStatus::Fail(FsErrc::kNotFound, path);
  return next().HoldForSwap(*real, held);
}

FsStatus DryRunFileSystem::ResolveLink(const std::string& path, std::string& target) {
  // A file renamed in the preview is followed as the real file at its real name would be, and
  // keeps the name it was given.
  const std::optional<std::string> real = RealName(path);
  if (real == path) return next().ResolveLink(path, target);
  target = path;
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::optional<std::string> real = RealName(from);
  if (!real) return FsStatus::Fail(FsErrc::kNotFound, from);
  FsStatus status = next().CanTakeName(*real);
  if (!status.ok()) return status;
  moved_[to] = real;
  moved_[from] = std::nullopt;
  return status;
}

FsStatus DryRunFileSystem::Remove(const std::string& path) {
  moved_[path] = std::nullopt;
  return FsStatus::Ok();
}

FsStatus DryRunFileSystem::Replace(const std::string& path, const std::string&,
                                   const std::string&) {
  FsStatus status = next().CanTakeName(RealName(path).value_or(path));
  // The new content would stand at the name now: claiming it is claiming a file the run made.
  if (status.ok()) created_.insert(path);
  return status;
}

FsStatus DryRunFileSystem::CanKeepOwner(const std::string& path) {
  return next().CanKeepOwner(RealName(path).value_or(path));
}

}  // namespace tervane

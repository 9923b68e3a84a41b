#include "retrying_file_system.h"

#include "run_texts.h"

namespace tervane {

RunWait RetryingFileSystem::WaitForProgram(const std::string& path) {
  return RunWait(next(), progress_, std::string(kWaitingForProgram) + path, kRetryWait, stop_);
}

template <typename Call>
FsStatus RetryingFileSystem::WithRetries(const std::string& path, Call call) {
  FsStatus status;
  WaitForProgram(path).Until([&] {
    status = call();
    return status.errc == FsErrc::kTransient ? Try::kAgain : Try::kDone;
  });
  return status;
}

FsStatus RetryingFileSystem::OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) {
  return WithRetries(path, [&] { return next().OpenRead(path, file); });
}

FsStatus RetryingFileSystem::LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                                      FileInfo& locked) {
  return WithRetries(path, [&] { return next().LockRuns(path, lock, locked); });
}

FsStatus RetryingFileSystem::CreateNew(const std::string& path, bool encrypted,
                                       std::unique_ptr<OutputFile>& file) {
  return WithRetries(path, [&] { return next().CreateNew(path, encrypted, file); });
}

FsStatus RetryingFileSystem::Identify(const std::string& path, std::optional<FileInfo>& info) {
  return WithRetries(path, [&] { return next().Identify(path, info); });
}

FsStatus RetryingFileSystem::ResolveLink(const std::string& path, std::string& target) {
  return WithRetries(path, [&] { return next().ResolveLink(path, target); });
}

FsStatus RetryingFileSystem::ListFolder(const std::string& path, std::vector<std::string>& names) {
  return WithRetries(path, [&] { return next().ListFolder(path, names); });
}

FsStatus RetryingFileSystem::Rename(const std::string& from, const std::string& to) {
  return WithRetries(from, [&] { return next().Rename(from, to); });
}

FsStatus RetryingFileSystem::Remove(const std::string& path) {
  return WithRetries(path, [&] { return next().Remove(path); });
}

FsStatus RetryingFileSystem::CanKeepOwner(const std::string& path) {
  return WithRetries(path, [&] { return next().CanKeepOwner(path); });
}

FsStatus RetryingFileSystem::CanTakeName(const std::string& path) {
  return WithRetries(path, [&] { return next().CanTakeName(path); });
}

FsStatus RetryingFileSystem::CanHold(const std::string& path, std::uint64_t size) {
  return WithRetries(path, [&] { return next().CanHold(path, size); });
}

}  // namespace tervane

/*
 * Each override hands WithRetries a lambda that makes the same call on next(), and the lambda runs
 * inside a RunWait until its status is no longer kTransient or the wait ends. OpenRead also wraps
 * the file it got, so that later reads wait in the same way. Both paths get their wait from
 * WaitForProgram and so share stop_, which settles what a stop does to them.
 */
#include "retrying_file_system.h"

#include <memory>
#include <string>
#include <utility>

#include "run_texts.h"

namespace tervane {

// Each call makes a new wait, so kRetryWait bounds one step and not the run: two steps in a row
// may each wait their five seconds.
RunWait RetryingFileSystem::WaitForProgram(const std::string& path) {
  return RunWait(next(), progress_, std::string(kWaitingForProgram) + path, kRetryWait, stop_);
}

template <typename Call>
FsStatus RetryingFileSystem::WithRetries(const std::string& path, Call call) {
  // Stands outside the lambda so that the last try's status outlives the wait. Two kTransient
  // tries and then a success make three calls and return the success; kBusy ends it after one.
  FsStatus status;
  WaitForProgram(path).Until([&] {
    status = call();
    return status.errc == FsErrc::kTransient ? Try::kAgain : Try::kDone;
  });
  return status;
}

namespace {

// Reads that another program refuses for a moment are tried again, as the open was: on Windows a
// lock on a range of the file (a game's, a database's) refuses the read itself, which fails
// without moving the file's position.
class RetryingInput final : public InputFile {
 public:
  // Holds fs by reference, so the RetryingFileSystem must outlive the files it opened; the path is
  // its own copy.
  RetryingInput(std::unique_ptr<InputFile> next, RetryingFileSystem& fs, std::string path)
      : next_(std::move(next)), fs_(fs), path_(std::move(path)) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    FsStatus status;
    // The wait is made per read, so a ToTheEnd begun after the open still governs it.
    fs_.WaitForProgram(path_).Until([&] {
      status = next_->Read(buffer, capacity, got);
      return status.errc == FsErrc::kTransient ? Try::kAgain : Try::kDone;
    });
    return status;
  }
  // Asked once: a kTransient failure here goes straight to the caller.
  FsStatus Describe(FileInfo& info) override { return next_->Describe(info); }

 private:
  std::unique_ptr<InputFile> next_;
  RetryingFileSystem& fs_;
  const std::string path_;
};

}  // namespace

FsStatus RetryingFileSystem::OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) {
  std::unique_ptr<InputFile> opened;
  // Opens into a local, so that file keeps what it held when the open fails.
  FsStatus status = WithRetries(path, [&] { return next().OpenRead(path, opened); });
  if (status.ok()) file = std::make_unique<RetryingInput>(std::move(opened), *this, path);
  return status;
}

FsStatus RetryingFileSystem::LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                                      FileInfo& locked) {
  // A kBusy claim comes back at once, for the claim's own wait.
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
  // The wait names only from, though a refusal over either name is tried again.
  return WithRetries(from, [&] { return next().Rename(from, to); });
}

FsStatus RetryingFileSystem::Remove(const std::string& path) {
  return WithRetries(path, [&] { return next().Remove(path); });
}

FsStatus RetryingFileSystem::CanKeepOwner(const std::string& path) {
  return WithRetries(path, [&] { return next().CanKeepOwner(path); });
}

FsStatus RetryingFileSystem::GiveOwner(const std::string& path, const std::string& replacement) {
  return WithRetries(path, [&] { return next().GiveOwner(path, replacement); });
}

FsStatus RetryingFileSystem::CanTakeName(const std::string& path) {
  return WithRetries(path, [&] { return next().CanTakeName(path); });
}

FsStatus RetryingFileSystem::CanHold(const std::string& path, std::uint64_t size) {
  return WithRetries(path, [&] { return next().CanHold(path, size); });
}

}  // namespace tervane

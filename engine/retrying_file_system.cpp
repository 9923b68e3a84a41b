/*
 * Repeats a file system step while it fails with kTransient, pausing between tries. The overrides
 * hand their call on the next file system to WithRetries as a lambda, and it decides by the
 * returned status alone. Replace also undoes a half-done swap so that it can be repeated.
 */
#include "retrying_file_system.h"

#include "run_texts.h"

namespace tervane {

template <typename Call>
FsStatus RetryingFileSystem::WithRetries(Call call) {
  for (int retry = 0;; ++retry) {
    FsStatus status = call();
    // The last try returns before the pause: at most kRetries + 1 calls with kRetries pauses.
    if (status.errc != FsErrc::kTransient || retry == kRetries) return status;
    if (retry == 0) progress_.AddLogLine(kWaitingForProgram);
    next().PauseBeforeRetry();
  }
}

FsStatus RetryingFileSystem::OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) {
  return WithRetries([&] { return next().OpenRead(path, file); });
}

FsStatus RetryingFileSystem::CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) {
  return WithRetries([&] { return next().CreateNew(path, file); });
}

FsStatus RetryingFileSystem::Identify(const std::string& path, std::optional<FileInfo>& info) {
  return WithRetries([&] { return next().Identify(path, info); });
}

FsStatus RetryingFileSystem::Rename(const std::string& from, const std::string& to) {
  return WithRetries([&] { return next().Rename(from, to); });
}

FsStatus RetryingFileSystem::Remove(const std::string& path) {
  return WithRetries([&] { return next().Remove(path); });
}

FsStatus RetryingFileSystem::Replace(const std::string& path, const std::string& replacement,
                                     const std::string& backup) {
  // The Rename below is this class's own, so it has a full set of retries within one try of the
  // swap.
  return WithRetries([&] {
    FsStatus status = next().Replace(path, replacement, backup);
    if (status.errc != FsErrc::kSwapHalfDone) return status;
    // Back at its name, the file stands as before the swap, which may then be tried again.
    if (Rename(backup, path).ok()) return FsStatus::Fail(FsErrc::kTransient, status.message);
    // Still kSwapHalfDone, which ends the retries.
    return status;
  });
}

}  // namespace tervane

// The one place where a run waits out other programs that hold a file for a moment: virus
// scanners, indexers and sync clients open a file just written or renamed for milliseconds to
// seconds, and the system meanwhile refuses to open, rename, delete or replace it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "forwarding_file_system.h"
#include "progress_sink.h"

namespace tervane {

// Passes every call on, and tries a step again, for kRetryWait, while it fails with kTransient;
// tells the log once per wait that it waits, and then fails as the last try did. A Replace that
// left the file under the backup name (kSwapHalfDone) first gives the file its name back, by a
// rename that waits the same way, and is then tried again; where the file cannot get its name
// back, Replace fails with kSwapHalfDone. Claims of other runs (kBusy) are not its business.
class RetryingFileSystem final : public ForwardingFileSystem {
 public:
  // How long a step is tried again, and so how many times: next's PauseBeforeRetry waits
  // kRetryPause between.
  static constexpr std::chrono::seconds kRetryWait{5};
  static constexpr int kRetries = static_cast<int>(kRetryWait / kRetryPause);

  RetryingFileSystem(FileSystem& next, ProgressSink& progress)
      : ForwardingFileSystem(next), progress_(progress) {}

  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override;
  FsStatus CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override;
  FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) override;
  FsStatus Rename(const std::string& from, const std::string& to) override;
  FsStatus Remove(const std::string& path) override;
  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override;

 private:
  template <typename Call>
  FsStatus WithRetries(Call call);

  ProgressSink& progress_;
};

}  // namespace tervane

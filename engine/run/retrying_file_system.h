// The one place where a run waits out other programs that hold a file for a moment: virus
// scanners, indexers and sync clients open a file just written or renamed for milliseconds to
// seconds, and the system meanwhile refuses to open, rename, delete or replace it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "forwarding_file_system.h"
#include "progress_sink.h"
#include "run_wait.h"

namespace tervane {

// Passes every call on, and tries it again while it fails with kTransient, for at most
// kRetryWait (a RunWait: it logs once which file it waits for, and lets the sink look at its
// queue); then fails as the last try did. Reads of the files it opens are tried again the same way.
// Two calls are passed on untried again, each for its
// reason:
// - HoldForSwap and Replace: every try of the swap must first check that the file is still the one
//   the run read, or a file that another program wrote while the swap waited would become the
//   backup. Swap waits for them, the same way, with that check before each try;
// - PauseBeforeRetry and Now: they are the wait.
// Claims of other runs (kBusy) are not its business: the claim waits for them.
class RetryingFileSystem final : public ForwardingFileSystem {
 public:
  // How long a step is tried again.
  static constexpr std::chrono::seconds kRetryWait{5};

  RetryingFileSystem(FileSystem& next, ProgressSink& progress)
      : ForwardingFileSystem(next), progress_(progress) {}

  // While one lives, a stop asked for during a wait ends the wait only: the run is inside its swap
  // or cleaning up, and goes to its end.
  class ToTheEnd {
   public:
    explicit ToTheEnd(RetryingFileSystem& fs) : fs_(fs), before_(fs.stop_) {
      fs.stop_ = StopDuringWait::kEndsTheWait;
    }
    ~ToTheEnd() { fs_.stop_ = before_; }
    ToTheEnd(const ToTheEnd&) = delete;
    ToTheEnd& operator=(const ToTheEnd&) = delete;

   private:
    RetryingFileSystem& fs_;
    StopDuringWait before_;
  };

  // A wait for another program that holds the file at path, as the calls wait.
  RunWait WaitForProgram(const std::string& path);

  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override;
  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override;
  FsStatus CreateNew(const std::string& path, bool encrypted,
                     std::unique_ptr<OutputFile>& file) override;
  FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) override;
  FsStatus ResolveLink(const std::string& path, std::string& target) override;
  FsStatus ListFolder(const std::string& path, std::vector<std::string>& names) override;
  FsStatus Rename(const std::string& from, const std::string& to) override;
  FsStatus Remove(const std::string& path) override;
  FsStatus CanKeepOwner(const std::string& path) override;
  FsStatus GiveOwner(const std::string& path, const std::string& replacement) override;
  FsStatus CanTakeName(const std::string& path) override;
  FsStatus CanHold(const std::string& path, std::uint64_t size) override;

 private:
  template <typename Call>
  FsStatus WithRetries(const std::string& path, Call call);

  ProgressSink& progress_;
  StopDuringWait stop_ = StopDuringWait::kEndsTheRun;
};

}  // namespace tervane

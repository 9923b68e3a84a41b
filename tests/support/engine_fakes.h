// Stand-ins for what the engine works with, for the engine's tests and the fuzz targets: a sink
// that records a run's progress, and a file system that fails chosen steps.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "forwarding_file_system.h"
#include "progress_sink.h"
#include "rewrite_run.h"

namespace tervane {

// Prints an outcome in a failed expectation.
void PrintTo(const RunOutcome& outcome, std::ostream* out);

}  // namespace tervane

namespace tervane::test {

// Records every progress report of a run.
class RecordingProgress : public ProgressSink {
 public:
  std::vector<std::string> log;
  std::vector<std::string> totals;
  int still_working_calls = 0;
  std::vector<std::string> events;    // "log", "total", in order
  std::vector<std::size_t> sections;  // the sections found, in order

  void AddLogLine(std::string_view line) override;
  void SetTotal(std::string_view text) override;
  void StillWorking() override { ++still_working_calls; }
  void SectionFound(std::size_t index) override { sections.push_back(index); }
};

// The file-system steps a run takes, each of which a test can make fail.
enum class Step {
  kOpenRead,
  kLockRuns,
  kRead,
  kDescribe,
  kCreateNew,
  kWrite,
  kCommit,
  kIdentify,
  kResolveLink,
  kRename,
  kRemove,
  kHoldForSwap,
  kReplace,
  kCanKeepOwner,
  kCanTakeName,
  kCanHold,
};

// What happens at the nth call (from 1) of a step: it fails with the message "injected fault", or,
// when an action is given, the action runs (another program at work) and the call goes on. A kill
// runs the action, if any, and then this call and every later one fail without touching the disk,
// so that the disk stays as a run killed at that moment leaves it. An answer other than kOther is
// the kind the call fails with, after the action if one is given, as the system would answer.
struct Fault {
  Step step;
  int nth;
  std::function<void()> action = nullptr;
  bool kill = false;
  FsErrc answer = FsErrc::kOther;
};

// The nth to the (nth + count - 1)th calls of step fail with answer.
std::vector<Fault> FailingCalls(Step step, int nth, int count, FsErrc answer);

// Passes every call on to the machine's file system, except at the chosen calls.
class FaultyFileSystem : public ForwardingFileSystem {
 public:
  FaultyFileSystem(Step step, int nth);
  explicit FaultyFileSystem(std::vector<Fault> faults);

  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override;
  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override;
  // Waits no time: a test of the waiting need not wait. Its clock moves by the pauses alone.
  void PauseBeforeRetry() override { ++pauses; }
  std::chrono::steady_clock::time_point Now() override {
    return std::chrono::steady_clock::time_point{} + pauses * kRetryPause;
  }
  FsStatus CreateNew(const std::string& path, bool encrypted,
                     std::unique_ptr<OutputFile>& file) override;
  FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) override;
  FsStatus ResolveLink(const std::string& path, std::string& target) override;
  FsStatus Rename(const std::string& from, const std::string& to) override;
  FsStatus Remove(const std::string& path) override;
  FsStatus HoldForSwap(const std::string& path, std::unique_ptr<InputFile>& held) override;
  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override;
  FsStatus CanKeepOwner(const std::string& path) override;
  FsStatus CanTakeName(const std::string& path) override;
  FsStatus CanHold(const std::string& path, std::uint64_t size) override;

  int pauses = 0;

  // How many calls of the first fault's step were made.
  int calls() const { return calls_[static_cast<int>(faults_.front().step)]; }
  // Whether every fault was injected.
  bool fired() const { return fired_ == static_cast<int>(faults_.size()); }
  // Counts a call of step, runs a fault's action if one is due, and tells whether this call is to
  // fail.
  bool ShouldFail(Step step);
  // What the call that ShouldFail last told to fail answers.
  FsStatus failure() const { return failure_; }

 private:
  FsStatus failure_;
  std::vector<Fault> faults_;
  int calls_[static_cast<int>(Step::kCanHold) + 1] = {};
  int fired_ = 0;
  bool killed_ = false;
};

FsStatus InjectedFault();

}  // namespace tervane::test

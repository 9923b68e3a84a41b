/*
 * Wraps the system's file system so that a test can make a chosen call fail, and records what a
 * run reports. Each wrapped operation first asks ShouldFail, which counts calls per step and
 * compares the count with the planned faults; only if it answers no does the call go on to the
 * real file system. Files opened for reading or created come back wrapped too, so their reads,
 * looks, writes and commits count in the same tallies, across all files of one FaultyFileSystem.
 */
#include "engine_fakes.h"

namespace tervane {

// GoogleTest finds this by argument-dependent lookup when it prints a RunOutcome in a failed
// check, so it has to stay in the namespace of that type.
void PrintTo(const RunOutcome& outcome, std::ostream* out) {
  switch (outcome.kind) {
    case RunOutcome::Kind::kDone:
      *out << "done, " << outcome.replacements << " replaced";
      return;
    case RunOutcome::Kind::kFailed:
      *out << "failed " << (outcome.started ? "after" : "before") << " the start: " << outcome.text;
      return;
    case RunOutcome::Kind::kConversionError:
      *out << "conversion error: " << outcome.text;
      return;
  }
}

}  // namespace tervane

namespace tervane::test {

// The text goes to one list and the kind of call to events, which keeps the order of log lines and
// totals relative to each other.
void RecordingProgress::AddLogLine(std::string_view line) {
  log.emplace_back(line);
  events.emplace_back("log");
}

void RecordingProgress::SetTotal(std::string_view text) {
  totals.emplace_back(text);
  events.emplace_back("total");
}

FsStatus InjectedFault() { return FsStatus::Fail(FsErrc::kOther, "injected fault"); }

// Plans count failures in a row, the first at call nth: nth 2 and count 3 give faults for calls 2,
// 3 and 4. A count of 0 plans none; a negative one would become a huge size in reserve.
std::vector<Fault> FailingCalls(Step step, int nth, int count, FsErrc answer) {
  std::vector<Fault> faults;
  faults.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) faults.push_back({step, nth + i, nullptr, false, answer});
  return faults;
}

namespace {

// Keeps a reference to the file system that made it, for the shared counts and the failure to
// return, so it must not be used after that file system is gone.
class FaultyInput : public InputFile {
 public:
  FaultyInput(std::unique_ptr<InputFile> real, FaultyFileSystem& owner)
      : real_(std::move(real)), owner_(owner) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    if (owner_.ShouldFail(Step::kRead)) return owner_.failure();
    return real_->Read(buffer, capacity, got);
  }
  FsStatus Describe(FileInfo& info) override {
    if (owner_.ShouldFail(Step::kDescribe)) return owner_.failure();
    return real_->Describe(info);
  }

 private:
  std::unique_ptr<InputFile> real_;
  FaultyFileSystem& owner_;
};

class FaultyOutput : public OutputFile {
 public:
  FaultyOutput(std::unique_ptr<OutputFile> real, FaultyFileSystem& owner)
      : real_(std::move(real)), owner_(owner) {}
  // An injected failure returns before the real file is touched, so none of this call's data
  // reaches it.
  FsStatus Write(const char* data, std::size_t size) override {
    if (owner_.ShouldFail(Step::kWrite)) return owner_.failure();
    return real_->Write(data, size);
  }
  FsStatus Commit() override {
    if (owner_.ShouldFail(Step::kCommit)) return owner_.failure();
    return real_->Commit();
  }

 private:
  std::unique_ptr<OutputFile> real_;
  FaultyFileSystem& owner_;
};

}  // namespace

FaultyFileSystem::FaultyFileSystem(Step step, int nth)
    : FaultyFileSystem(std::vector<Fault>{{step, nth}}) {}

FaultyFileSystem::FaultyFileSystem(std::vector<Fault> faults)
    : ForwardingFileSystem(MakeSystemFileSystem()), faults_(std::move(faults)) {}

// Call numbers start at 1, since the count is raised before it is compared. Several faults may
// name the same call; they are tried in list order until one makes it fail.
bool FaultyFileSystem::ShouldFail(Step step) {
  // Starts afresh each time, so that the answer code of an earlier fault does not carry over.
  failure_ = InjectedFault();
  // After a kill every step fails with the plain injected fault, is no longer counted and fires
  // nothing more.
  if (killed_) return true;
  const int call = ++calls_[static_cast<int>(step)];
  for (const Fault& fault : faults_) {
    if (fault.step != step || fault.nth != call) continue;
    ++fired_;
    if (fault.action) fault.action();
    if (fault.kill) killed_ = true;
    failure_.errc = fault.answer;
    // A fault with an action, no kill and the answer kOther only runs its action: the search goes
    // on, and the real call follows unless a later fault fails it.
    if (fault.kill || !fault.action || fault.answer != FsErrc::kOther) return true;
  }
  return false;
}

FsStatus FaultyFileSystem::OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) {
  if (ShouldFail(Step::kOpenRead)) return failure();
  std::unique_ptr<InputFile> real;
  FsStatus status = next().OpenRead(path, real);
  // The caller's pointer is set only on success; after a failure it keeps what it held.
  if (status.ok()) file = std::make_unique<FaultyInput>(std::move(real), *this);
  return status;
}

FsStatus FaultyFileSystem::LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                                    FileInfo& locked) {
  if (ShouldFail(Step::kLockRuns)) return failure();
  return next().LockRuns(path, lock, locked);
}

FsStatus FaultyFileSystem::CreateNew(const std::string& path, bool encrypted,
                                     std::unique_ptr<OutputFile>& file) {
  if (ShouldFail(Step::kCreateNew)) return failure();
  std::unique_ptr<OutputFile> real;
  FsStatus status = next().CreateNew(path, encrypted, real);
  if (status.ok()) file = std::make_unique<FaultyOutput>(std::move(real), *this);
  return status;
}

FsStatus FaultyFileSystem::Identify(const std::string& path, std::optional<FileInfo>& info) {
  if (ShouldFail(Step::kIdentify)) return failure();
  return next().Identify(path, info);
}

FsStatus FaultyFileSystem::ResolveLink(const std::string& path, std::string& target) {
  if (ShouldFail(Step::kResolveLink)) return failure();
  return next().ResolveLink(path, target);
}

FsStatus FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (ShouldFail(Step::kRename)) return failure();
  return next().Rename(from, to);
}

FsStatus FaultyFileSystem::Remove(const std::string& path) {
  if (ShouldFail(Step::kRemove)) return failure();
  return next().Remove(path);
}

// The held file's reads and looks are not faults of their own: the hold is the step.
FsStatus FaultyFileSystem::HoldForSwap(const std::string& path, std::unique_ptr<InputFile>& held) {
  if (ShouldFail(Step::kHoldForSwap)) return failure();
  return next().HoldForSwap(path, held);
}

FsStatus FaultyFileSystem::Replace(const std::string& path, const std::string& replacement,
                                   const std::string& backup) {
  if (ShouldFail(Step::kReplace)) return failure();
  return next().Replace(path, replacement, backup);
}

FsStatus FaultyFileSystem::CanKeepOwner(const std::string& path) {
  if (ShouldFail(Step::kCanKeepOwner)) return failure();
  return next().CanKeepOwner(path);
}

FsStatus FaultyFileSystem::CanTakeName(const std::string& path) {
  if (ShouldFail(Step::kCanTakeName)) return failure();
  return next().CanTakeName(path);
}

FsStatus FaultyFileSystem::CanHold(const std::string& path, std::uint64_t size) {
  if (ShouldFail(Step::kCanHold)) return failure();
  return next().CanHold(path, size);
}

}  // namespace tervane::test

/*
 * Times file system calls with a scope object: each forwarding method starts a PhaseTimer on one
 * field of the shared PhaseTimes, then returns what the inner call gives. Opening or creating a
 * file hands back a wrapper around the inner file, so later reads, writes and commits are timed
 * too. The wrappers refer to the caller's PhaseTimes and not to the TimedFileSystem, so the
 * PhaseTimes must outlive both.
 */
#include "timed_file_system.h"

#include "monotonic_clock.h"

namespace tervane::bench {

namespace {

// Adds the time from its construction to its end to one phase.
class PhaseTimer {
 public:
  explicit PhaseTimer(double& phase) : phase_(phase), start_(MonotonicSeconds()) {}
  // Runs on every way out of the scope, a failed status or an exception included, so failed calls
  // cost time too. A phase at 1.5 with a start of 10.0 and an end of 10.2 becomes 1.7.
  ~PhaseTimer() { phase_ += MonotonicSeconds() - start_; }
  // A copy would add the same span a second time when it ends.
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  double& phase_;
  double start_;
};

class TimedInputFile final : public InputFile {
 public:
  TimedInputFile(std::unique_ptr<InputFile> inner, PhaseTimes& times)
      : inner_(std::move(inner)), times_(times) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    // The timer needs a name: an unnamed temporary would end before the inner call starts.
    const PhaseTimer timer(times_.read);
    FsStatus status = inner_->Read(buffer, capacity, got);
    // Only good reads add bytes, but every returned call counts in reads: 4096 and 100 bytes, then
    // a failure, give 4196 bytes and 3 reads.
    if (status.ok()) times_.bytes_read += got;
    ++times_.reads;
    return status;
  }
  FsStatus Describe(FileInfo& info) override {
    const PhaseTimer timer(times_.other);
    return inner_->Describe(info);
  }

 private:
  std::unique_ptr<InputFile> inner_;
  PhaseTimes& times_;
};

class TimedOutputFile final : public OutputFile {
 public:
  TimedOutputFile(std::unique_ptr<OutputFile> inner, PhaseTimes& times)
      : inner_(std::move(inner)), times_(times) {}
  FsStatus Write(const char* data, std::size_t size) override {
    const PhaseTimer timer(times_.write);
    FsStatus status = inner_->Write(data, size);
    // A failed write adds nothing, even if the inner file took part of the data.
    if (status.ok()) times_.bytes_written += size;
    ++times_.writes;
    return status;
  }
  FsStatus Commit() override {
    const PhaseTimer timer(times_.flush);
    return inner_->Commit();
  }

 private:
  // Destroyed with the wrapper outside any PhaseTimer, so closing a file that was never committed
  // is not timed.
  std::unique_ptr<OutputFile> inner_;
  PhaseTimes& times_;
};

}  // namespace

FsStatus TimedFileSystem::OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) {
  const PhaseTimer timer(times_.other);
  std::unique_ptr<InputFile> inner;
  FsStatus status = next().OpenRead(path, inner);
  // On failure the caller's pointer stays as it was.
  if (status.ok()) file = std::make_unique<TimedInputFile>(std::move(inner), times_);
  return status;
}

FsStatus TimedFileSystem::CreateNew(const std::string& path, bool encrypted,
                                    std::unique_ptr<OutputFile>& file) {
  const PhaseTimer timer(times_.other);
  std::unique_ptr<OutputFile> inner;
  FsStatus status = next().CreateNew(path, encrypted, inner);
  if (status.ok()) file = std::make_unique<TimedOutputFile>(std::move(inner), times_);
  return status;
}

FsStatus TimedFileSystem::Identify(const std::string& path, std::optional<FileInfo>& info) {
  const PhaseTimer timer(times_.other);
  return next().Identify(path, info);
}

FsStatus TimedFileSystem::ResolveLink(const std::string& path, std::string& target) {
  const PhaseTimer timer(times_.other);
  return next().ResolveLink(path, target);
}

FsStatus TimedFileSystem::CreateFolder(const std::string& path) {
  const PhaseTimer timer(times_.swap);
  return next().CreateFolder(path);
}

FsStatus TimedFileSystem::Rename(const std::string& from, const std::string& to) {
  const PhaseTimer timer(times_.swap);
  return next().Rename(from, to);
}

// Goes to other even between two swap steps, so swap is a sum of calls and not the time from the
// first step to the last.
FsStatus TimedFileSystem::Remove(const std::string& path) {
  const PhaseTimer timer(times_.other);
  return next().Remove(path);
}

FsStatus TimedFileSystem::Replace(const std::string& path, const std::string& replacement,
                                  const std::string& backup) {
  const PhaseTimer timer(times_.swap);
  return next().Replace(path, replacement, backup);
}

FsStatus TimedFileSystem::CanKeepOwner(const std::string& path) {
  const PhaseTimer timer(times_.other);
  return next().CanKeepOwner(path);
}

FsStatus TimedFileSystem::CanTakeName(const std::string& path) {
  const PhaseTimer timer(times_.other);
  return next().CanTakeName(path);
}

FsStatus TimedFileSystem::CanHold(const std::string& path, std::uint64_t size) {
  const PhaseTimer timer(times_.other);
  return next().CanHold(path, size);
}

}  // namespace tervane::bench

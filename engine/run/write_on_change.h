// An output that writes nothing until what it is given differs from the file it would replace: a
// run whose new content is the file's own content byte for byte creates and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "file_system.h"

namespace tervane {

class WriteOnChangeOutput final : public OutputFile {
 public:
  // The step whose failure a failed call returned.
  enum class Step { kNone, kCreate, kReadOriginal, kWrite };
  using Create = std::function<FsStatus(std::unique_ptr<OutputFile>&)>;
  using Open = std::function<FsStatus(std::unique_ptr<InputFile>&)>;
  using StillWorking = std::function<void()>;

  // original reads the file's current content from its start; create makes the real output; open
  // reads the original again from its start, to copy what matched before the first difference;
  // still_working, when given, is called before each block of that copy, and what it throws
  // leaves Write (a stop asked for), so that a late difference in a large file does not keep a
  // stop waiting.
  WriteOnChangeOutput(std::unique_ptr<InputFile> original, Create create, Open open,
                      std::size_t block_size, StillWorking still_working = {});

  // Compares data with the original; at the first difference creates the real output, copies to
  // it what matched so far, and from then on writes through. Fails with the failing step's error.
  FsStatus Write(const char* data, std::size_t size) override;
  // Commits the real output; with none, checks that the original has nothing more (an original
  // that is longer makes the real output after all). Fails with the failing step's error.
  FsStatus Commit() override;

  // After a Commit that succeeded: whether the content written is the original's, so that nothing
  // was created.
  bool unchanged() const { return !real_; }
  Step failed_step() const { return failed_step_; }

 private:
  FsStatus Fail(Step step, FsStatus status);
  // Compares data with the next bytes of the original; false at the first difference, or when the
  // original ends first.
  FsStatus Matches(const char* data, std::size_t size, bool& matches);
  FsStatus MakeReal();

  std::unique_ptr<InputFile> original_;
  Create create_;
  Open open_;
  StillWorking still_working_;
  std::vector<char> block_;
  std::size_t block_used_ = 0;    // bytes of block_ compared already
  std::size_t block_filled_ = 0;  // bytes of block_ read from the original
  std::uint64_t matched_ = 0;     // bytes given so far, all equal to the original's
  std::unique_ptr<OutputFile> real_;
  Step failed_step_ = Step::kNone;
};

}  // namespace tervane

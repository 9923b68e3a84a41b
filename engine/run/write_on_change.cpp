/*
 * Compares the new content with the original block by block and makes the real output only once
 * they differ. While real_ is empty, Write and Commit work through block_, which holds original
 * bytes read ahead, and matched_. MakeReal then copies the matched start from a second reading,
 * and later writes go straight to real_. Commit comes last, since it may let go of the original.
 */
#include "write_on_change.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "run_texts.h"

namespace tervane {

WriteOnChangeOutput::WriteOnChangeOutput(std::unique_ptr<InputFile> original, Create create,
                                         Open open, std::size_t block_size,
                                         StillWorking still_working)
    : original_(std::move(original)),
      create_(std::move(create)),
      open_(std::move(open)),
      still_working_(std::move(still_working)),
      block_(block_size) {}

// Notes the step beside the status it hands on, so the caller can tell a failed read of the
// original from a failed write.
FsStatus WriteOnChangeOutput::Fail(Step step, FsStatus status) {
  failed_step_ = step;
  return status;
}

FsStatus WriteOnChangeOutput::Write(const char* data, std::size_t size) {
  if (!real_) {
    bool matches = false;
    FsStatus status = Matches(data, size, matches);
    if (!status.ok()) return Fail(Step::kReadOriginal, std::move(status));
    if (matches) {
      // Counts whole pieces only. With 10 bytes matched and a 5-byte piece that differs at its
      // third, MakeReal copies 10 and Write then sends all 5.
      matched_ += size;
      return FsStatus::Ok();
    }
    status = MakeReal();
    if (!status.ok()) return status;
  }
  FsStatus status = real_->Write(data, size);
  if (!status.ok()) return Fail(Step::kWrite, std::move(status));
  return status;
}

FsStatus WriteOnChangeOutput::Commit() {
  if (!real_) {
    // Nothing of the original may be left over: it must end where what was given ends.
    bool more = block_used_ < block_filled_;
    // Leftover bytes in block_ already prove the original longer; only a used-up block needs
    // another read.
    if (!more) {
      std::size_t got = 0;
      FsStatus status = original_->Read(block_.data(), block_.size(), got);
      if (!status.ok()) return Fail(Step::kReadOriginal, std::move(status));
      block_used_ = 0;
      block_filled_ = got;
      more = got != 0;
    }
    if (!more) {
      original_.reset();
      return FsStatus::Ok();
    }
    FsStatus status = MakeReal();
    if (!status.ok()) return status;
  }
  FsStatus status = real_->Commit();
  if (!status.ok()) return Fail(Step::kWrite, std::move(status));
  return status;
}

// Pieces and blocks need not line up: 6 bytes against a fresh 4-byte block compare as 4, then 2
// after the next read. The answer in matches counts only when the status is ok.
FsStatus WriteOnChangeOutput::Matches(const char* data, std::size_t size, bool& matches) {
  matches = true;
  while (size != 0) {
    if (block_used_ == block_filled_) {
      std::size_t got = 0;
      FsStatus status = original_->Read(block_.data(), block_.size(), got);
      if (!status.ok()) return status;
      block_used_ = 0;
      block_filled_ = got;
      if (got == 0) {
        matches = false;
        return FsStatus::Ok();
      }
    }
    const std::size_t n = std::min(size, block_filled_ - block_used_);
    if (std::memcmp(data, block_.data() + block_used_, n) != 0) {
      matches = false;
      return FsStatus::Ok();
    }
    block_used_ += n;
    data += n;
    size -= n;
  }
  return FsStatus::Ok();
}

// Copies the matched start of the original into the real output, read afresh from the file; the
// bytes given since the last Write are compared but not yet written, and are not part of it.
FsStatus WriteOnChangeOutput::MakeReal() {
  // The copy below reuses block_, so what was read ahead is dropped first.
  original_.reset();
  block_filled_ = block_used_ = 0;
  FsStatus status = create_(real_);
  if (!status.ok()) {
    // A failed create must not leave an output behind, as a set real_ means writing through.
    real_.reset();
    return Fail(Step::kCreate, std::move(status));
  }
  std::unique_ptr<InputFile> again;
  status = open_(again);
  if (!status.ok()) return Fail(Step::kReadOriginal, std::move(status));
  for (std::uint64_t left = matched_; left != 0;) {
    if (still_working_) still_working_();
    std::size_t got = 0;
    // Never asks past the matched start: 10 bytes with 4-byte blocks go as 4, 4 and 2.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, block_.size()));
    status = again->Read(block_.data(), want, got);
    if (!status.ok()) return Fail(Step::kReadOriginal, std::move(status));
    if (got == 0) {
      // The file got shorter since it was compared: another program wrote it.
      return Fail(Step::kReadOriginal, FsStatus::Fail(FsErrc::kOther, std::string(kGotShorter)));
    }
    status = real_->Write(block_.data(), got);
    if (!status.ok()) return Fail(Step::kWrite, std::move(status));
    left -= got;
  }
  return FsStatus::Ok();
}

}  // namespace tervane

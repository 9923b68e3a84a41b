#include "background_flush.h"

#include <system_error>
#include <utility>

namespace tervane {

BackgroundFlush::BackgroundFlush(std::function<FsStatus()> flush, std::uint64_t step)
    : flush_(std::move(flush)), step_(step) {}

BackgroundFlush::~BackgroundFlush() { Stop(); }

void BackgroundFlush::Written(std::uint64_t bytes) {
  unflushed_ += bytes;
  if (unflushed_ < step_) return;
  unflushed_ = 0;
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { FlushWhenAsked(); });
    } catch (const std::system_error&) {
      // No thread to be had: the flush at the end does all the work, as it would anyway.
      return;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    flush_asked_ = true;
  }
  asked_.notify_one();
}

FsStatus BackgroundFlush::Finish() {
  Stop();
  const std::lock_guard lock(mutex_);
  return failure_;
}

void BackgroundFlush::FlushWhenAsked() {
  std::unique_lock lock(mutex_);
  for (;;) {
    asked_.wait(lock, [this] { return flush_asked_ || stopping_; });
    // A flush asked for but not begun is left to the flush at the end, which follows the stop.
    if (stopping_) return;
    flush_asked_ = false;
    if (!failure_.ok()) continue;
    lock.unlock();
    FsStatus status = flush_();
    lock.lock();
    if (!status.ok()) failure_ = std::move(status);
  }
}

void BackgroundFlush::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  asked_.notify_one();
  thread_.join();
}

}  // namespace tervane

// Flushes a file that is being written to stable storage a piece at a time, on a thread of its
// own, while the run goes on with the lines; so the flush at the end waits for the last piece
// only, not for the whole file. Reports the first failure of its flushes from Finish.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "file_system.h"

namespace tervane {

class BackgroundFlush {
 public:
  // flush makes what has been written so far stable and reports its failure; it is called on
  // the flushing thread, never twice at once.
  explicit BackgroundFlush(std::function<FsStatus()> flush, std::uint64_t step = kDefaultStep);
  BackgroundFlush(const BackgroundFlush&) = delete;
  BackgroundFlush& operator=(const BackgroundFlush&) = delete;
  // Waits for a flush under way; its outcome is dropped.
  ~BackgroundFlush();

  // Counts bytes just written; once a step's worth has come since the last flush was asked for,
  // asks for the next without waiting. A file smaller than a step never starts the thread.
  void Written(std::uint64_t bytes);
  // Waits for a flush under way and asks for no more; returns the first failure among the
  // flushes made, or ok. What was written after the last of them is still to be flushed.
  FsStatus Finish();

  static constexpr std::uint64_t kDefaultStep = std::uint64_t{8} << 20;

 private:
  void FlushWhenAsked();
  void Stop();

  std::function<FsStatus()> flush_;
  const std::uint64_t step_;
  std::uint64_t unflushed_ = 0;  // bytes written since the last flush was asked for

  std::mutex mutex_;
  std::condition_variable asked_;
  bool flush_asked_ = false;  // guarded by mutex_, as are the two below
  bool stopping_ = false;
  FsStatus failure_;    // the first failed flush; after it no flush is tried
  std::thread thread_;  // last: it starts once everything it uses is there
};

}  // namespace tervane

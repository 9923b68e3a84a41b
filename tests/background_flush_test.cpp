// The flushes made while a file is written: asked for a step at a time, made on their own thread,
// and their first failure reported at the end.
#include "background_flush.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tervane {
namespace {

constexpr std::uint64_t kStep = 100;

TEST(BackgroundFlushTest, LessThanAStepNeverFlushes) {
  std::atomic<int> flushes = 0;
  BackgroundFlush flush(
      [&] {
        ++flushes;
        return FsStatus::Ok();
      },
      kStep);
  flush.Written(kStep - 1);
  EXPECT_TRUE(flush.Finish().ok());
  EXPECT_EQ(flushes, 0);
}

// Each step asks for a flush; a slow flush takes in the steps written meanwhile, and none is left
// running after Finish.
TEST(BackgroundFlushTest, FlushesWhileWritingAndStopsAtFinish) {
  std::atomic<int> flushes = 0;
  std::atomic<bool> running = false;
  BackgroundFlush flush(
      [&] {
        running = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++flushes;
        running = false;
        return FsStatus::Ok();
      },
      kStep);
  flush.Written(kStep);
  while (flushes == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < 20; ++i) flush.Written(kStep / 2);
  EXPECT_TRUE(flush.Finish().ok());
  EXPECT_FALSE(running);
  EXPECT_GE(flushes, 1);
  EXPECT_LE(flushes, 11);
}

// A failed flush is reported at the end even though the flushes after it are not tried: a second
// flush of the same file may well succeed without the lost data.
TEST(BackgroundFlushTest, FirstFailureIsReportedAndEndsTheFlushes) {
  std::atomic<int> flushes = 0;
  BackgroundFlush flush(
      [&] {
        ++flushes;
        return flushes == 1 ? FsStatus::Fail(FsErrc::kOther, "Input/output error") : FsStatus::Ok();
      },
      kStep);
  flush.Written(kStep);
  while (flushes == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  flush.Written(kStep);
  flush.Written(kStep);
  const FsStatus status = flush.Finish();
  EXPECT_EQ(status.errc, FsErrc::kOther);
  EXPECT_EQ(status.message, "Input/output error");
  EXPECT_EQ(flushes, 1);
}

// A file given up on (the run failed) is not flushed any more; a flush under way is waited for,
// as the file is closed right after.
TEST(BackgroundFlushTest, DroppedWhileAFlushRuns) {
  std::atomic<int> flushes = 0;
  std::atomic<bool> running = false;
  {
    BackgroundFlush flush(
        [&] {
          running = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          ++flushes;
          running = false;
          return FsStatus::Ok();
        },
        kStep);
    flush.Written(kStep);
    while (flushes == 0 && !running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    flush.Written(kStep);
  }
  EXPECT_FALSE(running);
  EXPECT_EQ(flushes, 1);
}

}  // namespace
}  // namespace tervane

/*
 * Decides between two tries of Until whether another may follow, by the clock and the sink's
 * answer.
 */
#include "run_wait.h"

#include <utility>

namespace tervane {

// The limit runs from construction, not from the first try.
RunWait::RunWait(FileSystem& fs, ProgressSink& progress, std::string message,
                 std::chrono::milliseconds limit, StopDuringWait stop)
    : fs_(fs),
      progress_(progress),
      message_(std::move(message)),
      deadline_(fs.Now() + limit),
      stop_(stop) {}

// Checked only after a try, so even a zero limit allows one.
bool RunWait::Pause(bool log) {
  if (stopped_ || fs_.Now() >= deadline_) return false;
  ++pauses_;
  if (log && !logged_ && !message_.empty()) {
    progress_.AddLogLine(message_);
    logged_ = true;
  }
  if (stop_ == StopDuringWait::kEndsTheRun) {
    progress_.StillWorking();
  } else {
    try {
      progress_.StillWorking();
    } catch (const RunStopped&) {
      // Inside the swap and in the clean-up the run goes to its end.
      stopped_ = true;
      // stopped_ stays set, so a later Until gets a single try.
      return false;
    }
  }
  fs_.PauseBeforeRetry();
  return true;
}

}  // namespace tervane

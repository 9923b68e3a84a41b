#include "run_wait.h"

#include <utility>

namespace tervane {

RunWait::RunWait(FileSystem& fs, ProgressSink& progress, std::string told,
                 std::chrono::milliseconds limit, StopDuringWait stop)
    : fs_(fs),
      progress_(progress),
      told_(std::move(told)),
      deadline_(fs.Now() + limit),
      stop_(stop) {}

bool RunWait::Pause(bool say) {
  if (stopped_ || fs_.Now() >= deadline_) return false;
  ++pauses_;
  if (say && !told_yet_ && !told_.empty()) {
    progress_.AddLogLine(told_);
    told_yet_ = true;
  }
  if (stop_ == StopDuringWait::kEndsTheRun) {
    progress_.StillWorking();
  } else {
    try {
      progress_.StillWorking();
    } catch (const RunStopped&) {
      // Inside the swap and in the clean-up the run goes to its end.
      stopped_ = true;
      return false;
    }
  }
  fs_.PauseBeforeRetry();
  return true;
}

}  // namespace tervane

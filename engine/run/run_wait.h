// The one way a run waits: for another run of this program that holds the file, and for another
// program that holds a file for a moment (a scanner, an indexer, a sync client, a game saving).
// Every wait is bounded by the clock, says once in the log what it waits for, and lets the
// progress sink look at its queue between tries, so that a window stays responsive and a stop
// asked for meanwhile is met.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "file_system.h"
#include "progress_sink.h"

namespace tervane {

// What a stop asked for during a wait does: at a safe point it ends the run (the sink's exception
// goes on to the run, which cleans up); inside the swap and in the clean-up it ends the wait only,
// so that what the run began is finished or put back.
enum class StopDuringWait { kEndsTheRun, kEndsTheWait };

// What one try asks of its wait. kDone ends the wait, whatever the try came to; kAgain pauses and
// tries again, logging the wait's message at the first such pause; kAgainQuietly pauses without
// logging (for an instant that is no one's hold).
enum class Try { kDone, kAgain, kAgainQuietly };

// The one retry loop: every wait of a run is a RunWait's Until.
class RunWait {
 public:
  // Waits at most limit. Logs message once, at the first pause that asks for it; an empty message
  // logs nothing.
  RunWait(FileSystem& fs, ProgressSink& progress, std::string message,
          std::chrono::milliseconds limit, StopDuringWait stop);

  // Calls attempt until it says kDone, pausing before each next try: true once it is done, false
  // once limit has passed since the wait began, or once a stop ended the wait (the caller then
  // fails as its last try did). Each pause logs the message (the first time, and only for kAgain),
  // lets the sink look at its queue, and lasts kRetryPause. Lets the sink's exception through where
  // a stop ends the run, and any exception of attempt.
  template <typename Attempt>
  bool Until(Attempt attempt) {
    for (;;) {
      const Try next = attempt();
      if (next == Try::kDone) return true;
      if (!Pause(next == Try::kAgain)) return false;
    }
  }

  // Whether the wait has paused at least once.
  bool waited() const { return pauses_ > 0; }

 private:
  // Before the next try: false at the limit or after a stop; otherwise pauses, logging the message
  // where log is true.
  bool Pause(bool log);

  FileSystem& fs_;
  ProgressSink& progress_;
  std::string message_;
  std::chrono::steady_clock::time_point deadline_;
  StopDuringWait stop_;
  int pauses_ = 0;
  bool logged_ = false;
  bool stopped_ = false;
};

}  // namespace tervane

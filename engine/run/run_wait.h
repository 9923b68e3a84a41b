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

class RunWait {
 public:
  // A wait of at most limit, which tells the log told once, at its first pause.
  RunWait(FileSystem& fs, ProgressSink& progress, std::string told, std::chrono::milliseconds limit,
          StopDuringWait stop);

  // Before the next try: false once limit has passed since the wait began, or once a stop ended
  // the wait (the caller then fails as its last try did). Otherwise tells the log what it waits
  // for (the first time, unless say is false: a pause for an instant that is no one's hold), lets
  // the sink look at its queue, and pauses kRetryPause. Lets the sink's exception through where a
  // stop ends the run.
  bool Pause(bool say = true);

  // Whether the wait has paused at least once.
  bool waited() const { return pauses_ > 0; }

 private:
  FileSystem& fs_;
  ProgressSink& progress_;
  std::string told_;
  std::chrono::steady_clock::time_point deadline_;
  StopDuringWait stop_;
  int pauses_ = 0;
  bool told_yet_ = false;
  bool stopped_ = false;
};

}  // namespace tervane

// Where a run reports its progress while it goes on: the window's log and counter, a console, a
// test's record.
#pragma once

#include <cstddef>
#include <string_view>

namespace tervane {

// What a sink throws from StillWorking to stop the run once a stop was requested: the run cleans
// up and lets it through.
struct RunStopped {};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;

  // Appends one UTF-8 log line. A sink may batch what it shows, as long as every line appears, in
  // order, by the time the run has returned.
  virtual void AddLogLine(std::string_view utf8_line) = 0;
  // The count of lines replaced so far, as its decimal text.
  virtual void SetTotal(std::string_view text) = 0;
  // Called at every block the run reads (about every megabyte) and at every pause of a wait (at
  // least every kRetryPause), so that the sink can show it is alive through long stretches that
  // log nothing. May throw to stop the run, which cleans up and lets the exception through; inside
  // the swap and in the clean-up, the throw ends only the wait it came from.
  virtual void StillWorking() = 0;
  // The run is past its last safe point: what it does on disk from now on it finishes or puts back
  // before it returns, and it ends soon after a stop. A sink may keep the system from ending the
  // program until the run has returned.
  virtual void SwapBegins() {}
  // A head of the section settings.sections[index] was found; a run limited to sections calls it
  // at every such head, so that a sink can tell which sections the file lacks. Does nothing
  // unless a sink wants it.
  virtual void SectionFound(std::size_t /*index*/) {}
};

}  // namespace tervane

// A run's progress on a console: log lines go out as they come (to standard output, to standard
// error when standard output carries a save's text, or nowhere when quiet), a stop request
// (Ctrl+C, a closed output) ends the run, and the sections asked for that the run found are kept.
// A failed run's message is its last log line too; the program shows it once, as its error line on
// standard error, so each line waits for the next one, or for the run's end, before it goes out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "progress_sink.h"
#include "rewrite_run.h"

namespace tervane::cli {

// Where a run's log lines and counts go.
enum class LogStream { kOut, kErr, kNowhere };

// Writes text (UTF-8) where log says.
void WriteLog(LogStream log, std::string_view utf8);

class ConsoleProgress final : public ProgressSink {
 public:
  // sections: how many sections the run is limited to.
  ConsoleProgress(LogStream log, std::size_t sections) : log_(log), found_(sections) {}
  ConsoleProgress(const ConsoleProgress&) = delete;
  ConsoleProgress& operator=(const ConsoleProgress&) = delete;
  // Writes the line still held, where the run ended in an exception.
  ~ConsoleProgress() override;

  void AddLogLine(std::string_view utf8_line) override;
  // The console shows the count once, in the closing line, from the run's outcome.
  void SetTotal(std::string_view) override {}
  // Writes out the log lines given so far; throws RunStopped once a stop was requested.
  void StillWorking() override;
  void SectionFound(std::size_t index) override { found_.at(index) = true; }

  // Whether the run found a head of the section of that index.
  bool Found(std::size_t index) const { return found_.at(index); }

  // The run ended as outcome says: writes the line still held, unless it is the failed run's
  // message, which the caller writes as its error line.
  void EndRun(const RunOutcome& outcome);
  // The run was stopped: writes the line still held.
  void EndRun();

 private:
  LogStream log_;
  std::vector<bool> found_;
  // The last log line, with its line end, while holding_. One buffer for every line: a run may log
  // two lines for each of a million matches, and an allocation for each would cost more than the
  // line's own work.
  std::string held_;
  bool holding_ = false;
};

}  // namespace tervane::cli

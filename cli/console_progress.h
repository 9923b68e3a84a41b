// A run's progress on a console: log lines go out as they come (to standard output, to standard
// error when standard output carries a save's text, or nowhere when quiet), a stop request
// (Ctrl+C, a closed output) ends the run, and the sections asked for that the run found are kept.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "progress_sink.h"

namespace tervane::cli {

// Where a run's log lines and counts go.
enum class LogStream { kOut, kErr, kNowhere };

// Writes text (UTF-8) where log says.
void WriteLog(LogStream log, std::string_view utf8);

class ConsoleProgress final : public ProgressSink {
 public:
  // sections: how many sections the run is limited to.
  ConsoleProgress(LogStream log, std::size_t sections) : log_(log), found_(sections) {}

  void AddLogLine(std::string_view utf8_line) override;
  // The console shows the count once, in the closing line, from the run's outcome.
  void SetTotal(std::string_view) override {}
  // Throws RunStopped once a stop was requested.
  void StillWorking() override;
  void SectionFound(std::size_t index) override { found_.at(index) = true; }

  // Whether the run found a head of the section of that index.
  bool Found(std::size_t index) const { return found_.at(index); }

 private:
  LogStream log_;
  std::vector<bool> found_;
};

}  // namespace tervane::cli

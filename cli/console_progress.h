// A run's progress on a console: log lines go to standard output as they come, and a stop request
// (Ctrl+C, a closed output) ends the run.
#pragma once

#include <string_view>

#include "progress_sink.h"

namespace tervane::cli {

class ConsoleProgress final : public ProgressSink {
 public:
  void AddLogLine(std::string_view utf8_line) override;
  // The console shows the count once, in the closing line, from the run's outcome.
  void SetTotal(std::string_view) override {}
  // Throws RunStopped once a stop was requested.
  void StillWorking() override;
};

}  // namespace tervane::cli

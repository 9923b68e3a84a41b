// The progress sink of a benchmark run: counters in place of a log, so that the run's own cost is
// what gets measured.
#pragma once

#include <string>
#include <string_view>

#include "progress_sink.h"

namespace tervane::bench {

class CountingProgress final : public ProgressSink {
 public:
  void AddLogLine(std::string_view utf8_line) override {
    if (utf8_line.starts_with(kFoundPrefix)) {
      ++found_lines_;
    } else if (utf8_line.starts_with(kChangedPrefix)) {
      ++changed_lines_;
    } else {
      ++other_lines_;
    }
  }
  void SetTotal(std::string_view text) override {
    ++total_updates_;
    last_total_.assign(text);
  }
  void StillWorking() override {}

  long found_lines() const { return found_lines_; }
  long changed_lines() const { return changed_lines_; }
  long other_lines() const { return other_lines_; }
  long total_updates() const { return total_updates_; }
  const std::string& last_total() const { return last_total_; }

 private:
  static constexpr std::string_view kFoundPrefix = "Найден ";
  static constexpr std::string_view kChangedPrefix = "Изменён на ";

  long found_lines_ = 0;
  long changed_lines_ = 0;
  long other_lines_ = 0;
  long total_updates_ = 0;
  std::string last_total_;
};

}  // namespace tervane::bench

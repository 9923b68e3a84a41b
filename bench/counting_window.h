// The window of a benchmark run: the default settings (or another key name), and counters in place
// of a log, so that the run's own cost is what gets measured.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "run_window.h"

namespace tervane::bench {

class CountingWindow final : public RunWindow {
 public:
  explicit CountingWindow(std::string key_name = "TIMER") : key_name_(std::move(key_name)) {}

  std::string KeyNameText() override { return key_name_; }
  std::string ThresholdText() override { return "100"; }
  std::string ReplacementText() override { return "1"; }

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
  void RestoreTotal() override { last_total_.clear(); }
  void StillWorking() override {}
  void EnableRunControls() override { ++enable_calls_; }
  void ShowMessage(std::string_view utf8_text, std::string_view) override {
    if (message_.empty()) message_.assign(utf8_text);
  }

  long found_lines() const { return found_lines_; }
  long changed_lines() const { return changed_lines_; }
  long other_lines() const { return other_lines_; }
  long total_updates() const { return total_updates_; }
  const std::string& last_total() const { return last_total_; }
  int enable_calls() const { return enable_calls_; }
  const std::string& message() const { return message_; }  // the first message box's text

 private:
  static constexpr std::string_view kFoundPrefix = "Найден ";
  static constexpr std::string_view kChangedPrefix = "Изменён на ";

  std::string key_name_;
  long found_lines_ = 0;
  long changed_lines_ = 0;
  long other_lines_ = 0;
  long total_updates_ = 0;
  std::string last_total_;
  int enable_calls_ = 0;
  std::string message_;
};

}  // namespace tervane::bench

// Shared helpers of the engine tests: a recording window and a file system that fails one chosen
// step. The file helpers both test suites use are in tests/support.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file_system.h"
#include "run_window.h"

namespace tervane::test {

// Records every window operation the run performs.
class RecordingWindow : public RunWindow {
 public:
  std::string key_name = "TIMER";
  std::string threshold = "100";
  std::string replacement = "1";

  std::vector<std::string> log;
  std::vector<std::string> totals;
  std::vector<std::pair<std::string, std::string>> messages;  // text, caption
  int enable_calls = 0;
  int restore_total_calls = 0;
  std::vector<std::string> events;  // "log", "total", "restore", "enable", "message", in order

  std::string KeyNameText() override { return key_name; }
  std::string ThresholdText() override { return threshold; }
  std::string ReplacementText() override { return replacement; }
  void AddLogLine(std::string_view line) override;
  void SetTotal(std::string_view text) override;
  void RestoreTotal() override;
  void EnableRunControls() override;
  void ShowMessage(std::string_view text, std::string_view caption) override;
};

// The file-system steps a run takes, each of which a test can make fail.
enum class Step {
  kOpenRead,
  kRead,
  kCreateNew,
  kWrite,
  kCommit,
  kRename,
  kRemove,
  kReplace,
};

// Passes every call on to the machine's file system, except that the nth call (from 1) of one
// step fails with the message "injected fault".
class FaultyFileSystem : public FileSystem {
 public:
  FaultyFileSystem(Step step, int nth);

  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override;
  FsStatus CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override;
  std::optional<FileIdentity> Identify(const std::string& path) override;
  FsStatus Rename(const std::string& from, const std::string& to) override;
  FsStatus Remove(const std::string& path) override;
  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override;

  // How many calls of the chosen step were made.
  int calls() const { return calls_; }
  // Whether the fault was injected.
  bool fired() const { return fired_; }
  // Counts a call of step and tells whether this one is to fail.
  bool ShouldFail(Step step);

 private:
  std::unique_ptr<FileSystem> real_;
  Step step_;
  int nth_;
  int calls_ = 0;
  bool fired_ = false;
};

FsStatus InjectedFault();

}  // namespace tervane::test

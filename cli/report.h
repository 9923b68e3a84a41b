// The call's report for scripts (--json): one JSON document on standard output at the end of the
// call, with each file's outcome, so that a launcher needs to read no log line. The document's
// schema is in docs/command-line.md; cli_test.cpp holds it. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tervane::cli {

// How the run on one FILE ended.
enum class FileOutcome {
  kChanged,    // the run changed the file on disk (a preview: would change it)
  kUnchanged,  // the run ended well and left every byte as it was
  kFailed,     // a step failed; the error says what, and what was kept
  kRefused,    // the file was left alone for what it is (its text, its backup, a value)
  kStopped,    // the call was stopped before this file's run ended; the file is unchanged
};

// One FILE's line of the report.
struct FileReport {
  std::string path;  // as given (for a pattern, the file it matched)
  FileOutcome outcome = FileOutcome::kStopped;
  std::int64_t replaced = 0;          // lines replaced (a preview: that would be)
  std::optional<std::string> backup;  // where the run kept the former content (kChanged only)
  std::vector<std::string> warnings;  // as standard error shows them, without the file's name
  std::optional<std::string> error;   // the same for the error line
};

// The document: {"exit_status": ..., "preview": ..., "replaced": ..., "files": [...]}, one line
// with its line end.
std::string JsonReport(const std::deque<FileReport>& files, bool preview, int exit_status);

}  // namespace tervane::cli

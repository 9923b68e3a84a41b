// The program's command line: tervane-line-changer-cli [options] FILE...
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_settings.h"

namespace tervane::cli {

// Exit statuses, as --help states them. With several files, the worst of their statuses: a
// failure's before kExitWouldChange.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;    // the run failed and the file is unchanged
inline constexpr int kExitUsage = 2;        // a usage or conversion error; the file is unchanged
inline constexpr int kExitWouldChange = 3;  // --check: a run would change a file

// The FILE that stands for standard input, rewritten to standard output.
inline constexpr std::string_view kStandardStreams = "-";

// What a run is asked to do. Texts are UTF-8 as typed; the defaults are those of the window.
struct Options {
  std::vector<std::string> paths;  // at least one; kStandardStreams at most once
  std::string key_name{kDefaultKeyName};
  std::string threshold{kDefaultThreshold};
  std::string replacement{kDefaultReplacement};
  std::vector<std::string> sections;
  bool dry_run = false;  // also set by check
  bool check = false;    // a preview whose status tells whether a run would change a file
  bool json = false;     // the report on standard output is one JSON document
  bool restore = false;
  std::optional<std::string> restore_kept;  // the kept copy to put back: its number or name
  bool list_kept = false;
  bool force = false;  // restore even from a backup that another file shares
  bool quiet = false;
};

// The parsed command line: either options to act on, or a text to print and a status to end with
// (help and version on standard output with status 0, a usage error on standard error with 2).
struct [[nodiscard]] CommandLine {
  Options options;
  std::optional<int> exit_status;
  std::string text;
};

// Parses args (UTF-8, the program's name first). Never throws for a bad command line.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace tervane::cli

// Runs one program in a child process and measures it from outside: wall time, CPU time and peak
// memory. Failures to start throw std::system_error; the child's own failure is in its status.
#pragma once

#include <string>
#include <vector>

namespace tervane::bench {

struct ChildMeasure {
  double wall_seconds = 0;
  double user_seconds = 0;
  double system_seconds = 0;
  long max_rss_kib = 0;  // ru_maxrss from wait4: the child's peak resident memory
  int exit_code = -1;    // -1 when the child did not exit normally
  std::string output;    // what the child wrote to its standard output, when captured
};

// Runs argv (argv[0] looked up in PATH) with its standard output sent to stdout_path, or captured
// when stdout_path is empty. A forked child starts with a copy of the parent's resident memory,
// so the caller keeps its own memory small while it measures.
ChildMeasure RunChild(const std::vector<std::string>& argv, const std::string& stdout_path);

}  // namespace tervane::bench

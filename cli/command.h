// The program's work once started: parse the command line, then run, preview or restore, and tell
// the exit status.
#pragma once

#include <string>
#include <vector>

namespace tervane::cli {

// Carries out the command line args (UTF-8, the program's name first), writing to standard output
// and standard error; returns the exit status (see command_line.h). Never throws.
int RunCommand(const std::vector<std::string>& args);

}  // namespace tervane::cli

// The program's start on POSIX systems: the arguments arrive as UTF-8 bytes.
#include <string>
#include <vector>

#include "command.h"
#include "stop_request.h"

int main(int argc, char** argv) {
  tervane::cli::WatchStopRequests();
  return tervane::cli::RunCommand(std::vector<std::string>(argv, argv + argc));
}

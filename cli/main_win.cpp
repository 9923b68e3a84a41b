// The program's start on Windows: the arguments arrive as UTF-16 and go on as UTF-8.
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "stop_request.h"
#include "utf16_win.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(tervane::WideToUtf8(argv[i]));
  tervane::cli::WatchStopRequests();
  const int status = tervane::cli::RunCommand(args);
  // A console that is closing, or a session that is ending, waits for no key: the system ends the
  // program within seconds, and its run has ended as it should.
  if (!tervane::cli::SystemEndsProgram()) tervane::cli::HoldOwnConsole();
  return status;
}

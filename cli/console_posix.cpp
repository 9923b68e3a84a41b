#include <cstdio>
#include <string_view>

#include "console.h"
#include "stop_request.h"

namespace tervane::cli {

namespace {

// A reader that went away (`| head -1`) ends the run as Ctrl+C would.
void StopIfClosed() {
  if (std::ferror(stdout)) RequestStop();
}

}  // namespace

void WriteErr(std::string_view utf8) {
  FlushOut();
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

void HoldOwnConsole() {}

void WriteOutNow(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
  StopIfClosed();
}

}  // namespace tervane::cli

#include <cstdio>
#include <string_view>

#include "console.h"

namespace tervane::cli {

void WriteErr(std::string_view utf8) {
  FlushOut();
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

void HoldOwnConsole() {}

bool WriteOutNow(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  // A reader that went away (`| head -1`, EPIPE) and a full disk both show here.
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace tervane::cli

#include <cstdio>

#include "console.h"

namespace tervane::cli {

void WriteOut(std::string_view utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stdout); }

void WriteErr(std::string_view utf8) {
  FlushOut();
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

void FlushOut() { std::fflush(stdout); }

}  // namespace tervane::cli

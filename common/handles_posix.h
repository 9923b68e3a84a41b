// Owners of POSIX descriptors, and the one helper that retries a call interrupted by a signal.
// Shared by the engine, the command-line program, the tests and the benchmarks.
#pragma once

#include <unistd.h>

#include <cerrno>

#include "unique_any.h"

namespace tervane {

struct FdTraits {
  using Type = int;
  static constexpr int Empty() { return -1; }
  static void Close(int fd) { ::close(fd); }
};
using UniqueFd = UniqueAny<FdTraits>;

// Calls call() again while it fails with EINTR; returns its last result, errno set as it left it.
template <typename Call>
auto RetryOnEintr(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

}  // namespace tervane

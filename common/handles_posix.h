// Owners of POSIX descriptors, the one helper that retries a call interrupted by a signal, and the
// one way to turn a failed POSIX call into an exception. Shared by the engine, the command-line
// program, the tests and the benchmarks.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "unique_any.h"

namespace tervane {

struct FdTraits {
  using Type = int;
  static constexpr int Empty() { return -1; }
  static void Close(int fd) { ::close(fd); }
};
using UniqueFd = UniqueAny<FdTraits>;

// A folder opened with opendir.
struct DirTraits {
  using Type = DIR*;
  static constexpr DIR* Empty() { return nullptr; }
  static void Close(DIR* folder) { ::closedir(folder); }
};
using UniqueDir = UniqueAny<DirTraits>;

// Calls call() again while it fails with EINTR; returns its last result, errno set as it left it.
template <typename Call>
auto RetryOnEintr(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// Throws std::system_error for an errno value saved right after the failing call; what() says
// what failed, then the system's reason.
[[noreturn]] inline void ThrowSystemError(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

}  // namespace tervane

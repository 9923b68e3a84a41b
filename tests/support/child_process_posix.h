// The end of a child process that the tests and the benchmark start: reading what it writes to
// its end, then waiting for it. Not for the engine, which starts no process.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "handles_posix.h"

namespace tervane {

// Appends what fd gives to out, up to its end. Throws std::system_error, saying that reading
// what failed, when a read fails.
inline void ReadToEnd(int fd, std::string& out, const std::string& what) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = RetryOnEintr([&] { return ::read(fd, buffer, sizeof buffer); });
    if (n < 0) ThrowSystemError(errno, "cannot read " + what);
    if (n == 0) return;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Reads the child's standard output from output_fd to its end (the child's end of the pipe
// closed here beforehand), unless output_fd is -1, then waits for the child to end. Returns its
// wait status; usage, unless null, receives the resources it used. Throws std::system_error,
// naming the child, when a read or the wait fails.
inline int FinishChild(pid_t pid, int output_fd, std::string& output, rusage* usage,
                       const std::string& name) {
  if (output_fd >= 0) ReadToEnd(output_fd, output, "the output of " + name);
  int status = 0;
  if (RetryOnEintr([&] { return ::wait4(pid, &status, 0, usage); }) < 0) {
    ThrowSystemError(errno, "cannot wait for " + name);
  }
  return status;
}

}  // namespace tervane

/*
 * Wraps descriptors 0 and 1 as input and output files with unbuffered system calls, retried when a
 * signal interrupts them. Neither class owns its descriptor, so destroying one closes nothing.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "handles_posix.h"
#include "standard_streams.h"
#include "stop_request.h"

namespace tervane::cli {

namespace {

FsStatus Failure(int error) { return FsStatus::Fail(FsErrc::kOther, std::strerror(error)); }

class StdinFile final : public InputFile {
 public:
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    const ssize_t n = RetryOnEintr([&] { return ::read(STDIN_FILENO, buffer, capacity); });
    if (n < 0) {
      got = 0;
      return Failure(errno);
    }
    // At the end of input read returns 0, so the caller sees success with got at 0.
    got = static_cast<std::size_t>(n);
    return FsStatus::Ok();
  }
  FsStatus Describe(FileInfo&) override { return FsStatus::Ok(); }
};

class StdoutFile final : public OutputFile {
 public:
  FsStatus Write(const char* data, std::size_t size) override {
    // A pipe may take only part of the data: if 4 of 10 bytes go out, the next turn writes the
    // other 6.
    while (size > 0) {
      const ssize_t n = RetryOnEintr([&] { return ::write(STDOUT_FILENO, data, size); });
      // EPIPE gets here, rather than SIGPIPE ending the process, once WatchStopRequests has set
      // that signal to be ignored.
      if (n < 0) {
        // A reader that went away (`| head -c 10`) ends the call, as it does for the log.
        if (errno == EPIPE) RequestStop();
        return Failure(errno);
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return FsStatus::Ok();
  }
  FsStatus Commit() override { return FsStatus::Ok(); }
};

}  // namespace

std::unique_ptr<InputFile> StandardInput() { return std::make_unique<StdinFile>(); }

std::unique_ptr<OutputFile> StandardOutput() { return std::make_unique<StdoutFile>(); }

}  // namespace tervane::cli

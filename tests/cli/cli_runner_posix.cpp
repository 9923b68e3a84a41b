#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "cli_runner.h"
#include "handles_posix.h"

namespace tervane::cli_test {

namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void ExecChild(char* const* args, const char* work_dir, int out_fd, int err_fd) {
  if (::dup2(out_fd, STDOUT_FILENO) < 0 || ::dup2(err_fd, STDERR_FILENO) < 0 ||
      ::chdir(work_dir) != 0) {
    ::_exit(126);
  }
  ::execv(args[0], args);
  ::_exit(127);
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& work_dir) {
  std::vector<std::string> argv{TERVANE_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) Fail("pipe");
  UniqueFd read_end(ends[0]), write_end(ends[1]);
  // Standard error goes to a file, so that neither stream can block the other.
  char err_name[] = "/tmp/tervane-cli-err-XXXXXX";
  UniqueFd err_file(::mkostemp(err_name, O_CLOEXEC));
  if (!err_file) Fail("mkostemp");
  ::unlink(err_name);

  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) ExecChild(pointers.data(), work_dir.c_str(), write_end.get(), err_file.get());
  write_end.reset();

  CliResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = RetryOnEintr([&] { return ::read(read_end.get(), buffer, sizeof buffer); });
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  if (RetryOnEintr([&] { return ::waitpid(pid, &status, 0); }) < 0) Fail("waitpid");
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::lseek(err_file.get(), 0, SEEK_SET);
  for (;;) {
    const ssize_t n = RetryOnEintr([&] { return ::read(err_file.get(), buffer, sizeof buffer); });
    if (n <= 0) break;
    result.err.append(buffer, static_cast<std::size_t>(n));
  }
  return result;
}

}  // namespace tervane::cli_test

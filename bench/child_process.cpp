/*
 * Forks and execs a program, then fills a ChildMeasure from the clock and the rusage passed to
 * FinishChild. Arguments and the output descriptor are ready before the fork, leaving the child
 * only to redirect and exec.
 */
#include "child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "child_process_posix.h"
#include "handles_posix.h"
#include "monotonic_clock.h"

namespace tervane::bench {

namespace {

// 2 s and 500000 us give 2.5.
double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void ExecChild(char* const* args, int out_fd) {
  // The copy dup2 makes lacks close-on-exec, so standard output survives the exec. As in a shell,
  // 127 reports a failed exec; the caller sees it as exit_code.
  if (::dup2(out_fd, STDOUT_FILENO) < 0) ::_exit(126);
  ::execvp(args[0], args);
  ::_exit(127);
}

}  // namespace

ChildMeasure RunChild(const std::vector<std::string>& argv, const std::string& stdout_path) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // The output file or the pipe is opened before the fork so that an error shows here.
  UniqueFd out, read_end;
  if (stdout_path.empty()) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) ThrowSystemError(errno, "cannot make a pipe for " + argv[0]);
    read_end.reset(ends[0]);
    out.reset(ends[1]);
  } else {
    out.reset(RetryOnEintr([&] {
      return ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }));
    if (!out) ThrowSystemError(errno, "cannot create " + stdout_path);
  }

  ChildMeasure measure;
  // Taken before the fork, so wall time includes process creation and exec.
  const double start = MonotonicSeconds();
  const pid_t pid = ::fork();
  if (pid < 0) ThrowSystemError(errno, "cannot start " + argv[0]);
  if (pid == 0) ExecChild(args.data(), out.get());
  // A pipe signals end of file only once all its write ends are closed, so the parent must drop
  // its own before the output is read to its end.
  out.reset();

  rusage usage{};
  const int status =
      FinishChild(pid, read_end ? read_end.get() : -1, measure.output, &usage, argv[0]);
  measure.wall_seconds = MonotonicSeconds() - start;
  measure.user_seconds = Seconds(usage.ru_utime);
  measure.system_seconds = Seconds(usage.ru_stime);
  measure.max_rss_kib = usage.ru_maxrss;
  measure.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return measure;
}

}  // namespace tervane::bench

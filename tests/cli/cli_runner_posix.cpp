#include <fcntl.h>
#include <grp.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX declares SIGPIPE here
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "child_process_posix.h"
#include "cli_runner.h"
#include "handles_posix.h"
#include "temp_folder.h"

namespace tervane::cli_test {

namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// This process's environment, with LC_ALL for locale in place of every variable that chooses one.
std::vector<std::string> EnvironmentFor(Locale locale) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text = *variable;
    if (!text.starts_with("LC_") && !text.starts_with("LANG=") && !text.starts_with("LANGUAGE=")) {
      variables.emplace_back(text);
    }
  }
  switch (locale) {
    case Locale::kRussian:
      variables.emplace_back("LC_ALL=ru_RU.UTF-8");
      break;
    case Locale::kEnglish:
      variables.emplace_back("LC_ALL=en_US.UTF-8");
      break;
    case Locale::kC:
      variables.emplace_back("LC_ALL=C");
      break;
  }
  return variables;
}

// In the child between fork and exec: only calls that are safe there. user is null to run as
// this process's user; groups holds its other groups.
[[noreturn]] void ExecChild(char* const* args, char* const* env, const char* work_dir, int in_fd,
                            int out_fd, int err_fd, const OtherUser* user,
                            const std::vector<gid_t>& groups) {
  if ((in_fd >= 0 && ::dup2(in_fd, STDIN_FILENO) < 0) || ::dup2(out_fd, STDOUT_FILENO) < 0 ||
      ::dup2(err_fd, STDERR_FILENO) < 0 || ::chdir(work_dir) != 0) {
    ::_exit(126);
  }
  if (user && (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user->gid) != 0 ||
               ::setuid(user->uid) != 0)) {
    ::_exit(125);
  }
  ::execve(args[0], args, env);
  ::_exit(127);
}

CliResult Run(const std::string& program, const OtherUser* user,
              const std::vector<std::string>& args, const std::string& work_dir,
              const std::optional<std::string>& input, Output output, Locale locale) {
  std::vector<gid_t> groups;
  if (user) groups.assign(user->groups.begin(), user->groups.end());
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  std::vector<std::string> env = EnvironmentFor(locale);
  std::vector<char*> env_pointers;
  env_pointers.reserve(env.size() + 1);
  for (std::string& variable : env) env_pointers.push_back(variable.data());
  env_pointers.push_back(nullptr);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) Fail("pipe");
  UniqueFd read_end(ends[0]), write_end(ends[1]);
  if (output == Output::kClosedPipe) read_end.reset();
  if (output == Output::kFull) {
    read_end.reset();
    write_end.reset(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    if (!write_end) Fail("open /dev/full");
  }
  UniqueFd input_read, input_write;
  if (input) {
    if (::pipe2(ends, O_CLOEXEC) != 0) Fail("pipe");
    input_read.reset(ends[0]);
    input_write.reset(ends[1]);
  }
  // Standard error goes to a file, so that neither stream can block the other.
  char err_name[] = "/tmp/tervane-cli-err-XXXXXX";
  UniqueFd err_file(::mkostemp(err_name, O_CLOEXEC));
  if (!err_file) Fail("mkostemp");
  ::unlink(err_name);

  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    ExecChild(pointers.data(), env_pointers.data(), work_dir.c_str(), input ? input_read.get() : -1,
              write_end.get(), err_file.get(), user, groups);
  }
  write_end.reset();
  input_read.reset();
  // Fed from a thread of its own, so that a child that writes before it has read all cannot
  // block on its output. A child that stops reading ends the feed with EPIPE, not this process.
  std::thread feed;
  if (input) {
    ::signal(SIGPIPE, SIG_IGN);
    feed = std::thread([&input, fd = input_write.release()] {
      UniqueFd feed_fd(fd);
      const char* data = input->data();
      std::size_t left = input->size();
      while (left > 0) {
        const ssize_t n = RetryOnEintr([&] { return ::write(feed_fd.get(), data, left); });
        if (n <= 0) return;
        data += n;
        left -= static_cast<std::size_t>(n);
      }
    });
  }

  CliResult result;
  const int status = FinishChild(pid, read_end ? read_end.get() : -1, result.out, nullptr, program);
  if (feed.joinable()) feed.join();
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::lseek(err_file.get(), 0, SEEK_SET);
  ReadToEnd(err_file.get(), result.err, "the standard error of " + program);
  return result;
}

}  // namespace

bool LocaleAvailable(Locale /*locale*/) { return true; }

CliResult RunCli(const std::vector<std::string>& args, const std::string& work_dir,
                 const std::optional<std::string>& input, Output output, Locale locale) {
  return Run(TERVANE_CLI_PATH, nullptr, args, work_dir, input, output, locale);
}

CliResult RunCliAs(const OtherUser& user, const std::vector<std::string>& args,
                   const std::string& work_dir) {
  // The build folder may be closed to other users: they get a copy in a folder open to all, with
  // the catalogue where the program looks for it (../share/locale).
  test::TempFolder folder;
  namespace fs = std::filesystem;
  const fs::path bin = folder.path() / "bin";
  const fs::path catalogue = folder.path() / "share/locale/ru/LC_MESSAGES";
  fs::create_directories(bin);
  fs::create_directories(catalogue);
  const std::string program = (bin / "tervane-line-changer-cli").string();
  fs::copy_file(TERVANE_CLI_PATH, program);
  fs::copy_file(TERVANE_RUSSIAN_MO, catalogue / fs::path(TERVANE_RUSSIAN_MO).filename());
  for (fs::path open = catalogue; open != folder.path().parent_path(); open = open.parent_path()) {
    fs::permissions(open, fs::perms(0755));
  }
  fs::permissions(bin, fs::perms(0755));
  fs::permissions(program, fs::perms(0755));
  return Run(program, &user, args, work_dir, std::nullopt, Output::kPipe, Locale::kRussian);
}

}  // namespace tervane::cli_test

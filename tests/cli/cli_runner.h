// Starts the command-line program with arguments and collects what it did: its exit status, its
// standard output (through a pipe) and its standard error (through a file).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tervane::cli_test {

struct CliResult {
  int exit_status = -1;  // -1 when the program did not end normally
  std::string out;
  std::string err;
};

// The program's line end in redirected output.
#ifdef _WIN32
inline constexpr char kEol[] = "\r\n";
inline constexpr char kSeparator[] = "\\";
#else
inline constexpr char kEol[] = "\n";
inline constexpr char kSeparator[] = "/";
#endif

// text with the program's line ends in place of each "\n".
inline std::string WithEol(const std::string& text) {
  std::string result;
  for (const char c : text) {
    if (c == '\n') {
      result += kEol;
    } else {
      result += c;
    }
  }
  return result;
}

// Where the program's standard output goes: a pipe the test reads, a pipe whose reader is gone
// before the program starts, or a full disk (/dev/full; POSIX only). out stays empty but for kPipe.
enum class Output { kPipe, kClosedPipe, kFull };

// The locale the program runs in, and so its messages' language: on POSIX the variables LANGUAGE,
// LC_* and LANG of the test's own environment are replaced by LC_ALL. The expected texts are
// Russian, the window's, unless a test asks for another. On Windows the program takes the
// interface language of the test's Wine system, which ctest chooses (tests/cli/CMakeLists.txt),
// and a program the test starts cannot be given another.
enum class Locale { kRussian, kEnglish, kC };

// Whether the program can be run in locale here: always on POSIX; on Windows, where locale's
// language is the system's. A test skips a locale it cannot have.
bool LocaleAvailable(Locale locale);

// Runs the program with args (UTF-8, without the program's name) in the folder work_dir (UTF-8);
// with input, its standard input is a pipe that gives those bytes, then ends. Throws
// std::runtime_error when it cannot be started.
CliResult RunCli(const std::vector<std::string>& args, const std::string& work_dir,
                 const std::optional<std::string>& input = std::nullopt,
                 Output output = Output::kPipe, Locale locale = Locale::kRussian);

#ifndef _WIN32
// A user to run the program as, which takes root: their user and group ids and the other groups
// they belong to.
struct OtherUser {
  unsigned uid = 0;
  unsigned gid = 0;
  std::vector<unsigned> groups;
};

// The same, run as user.
CliResult RunCliAs(const OtherUser& user, const std::vector<std::string>& args,
                   const std::string& work_dir);
#endif

}  // namespace tervane::cli_test

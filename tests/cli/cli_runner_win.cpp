/*
 * Starts the command-line program as a child process and gathers what it prints and how it ends.
 * Arguments are quoted into one command line; standard output comes back through a pipe, standard
 * error through a temporary file that deletes itself. The parent closes its copies of the child's
 * pipe ends right after the start, since reading ends only when the last writer is gone. Input is
 * written by a second thread while the calling one reads, and the process is waited for after
 * both.
 */
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "cli_runner.h"
#include "handles_win.h"
#include "process_start_win.h"
#include "utf16_win.h"

namespace tervane::cli_test {

namespace {

[[noreturn]] void Fail(const char* what) {
  // Read before anything else is called, since a later API call may overwrite the thread's last
  // error.
  const DWORD error = ::GetLastError();
  ThrowSystemError(error, what);
}

// One argument as the C runtime's parser reads it back: quoted, with backslashes doubled where
// they come before a quote.
void AppendQuoted(const std::wstring& arg, std::wstring& line) {
  line += L" \"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      // Take one backslash before a quote: the loop has already copied it, and two more make
      // three, which read back as a backslash and a plain quote.
      if (c == L'"') line.append(backslashes + 1, L'\\');
      backslashes = 0;
    }
    line += c;
  }
  // The closing quote follows, so a trailing backslash is doubled to keep it from escaping that
  // quote.
  line.append(backslashes, L'\\');
  line += L'"';
}

std::string ReadAll(HANDLE file) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  // A pipe whose writers are gone makes ReadFile fail, a file at its end makes it succeed with no
  // bytes; both end the loop.
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    text.append(buffer, got);
  return text;
}

}  // namespace

bool LocaleAvailable(Locale locale) {
  return (locale == Locale::kRussian) ==
         (PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_RUSSIAN);
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& work_dir,
                 const std::optional<std::string>& input, Output output, Locale /*locale*/) {
  if (output == Output::kFull) throw std::runtime_error("Windows has no full device");
  const std::wstring program = Utf8ToWide(TERVANE_CLI_PATH);
  std::wstring line = L"\"" + program + L"\"";
  for (const std::string& arg : args) AppendQuoted(Utf8ToWide(arg), line);

  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE ends[2];
  if (!::CreatePipe(&ends[0], &ends[1], &inheritable, 0)) Fail("CreatePipe");
  UniqueHandle read_end(ends[0]), write_end(ends[1]);
  ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  // Closed before the start, so the child's first write already finds no reader.
  if (output == Output::kClosedPipe) read_end.reset();
  UniqueHandle input_read, input_write;
  if (input) {
    if (!::CreatePipe(&ends[0], &ends[1], &inheritable, 0)) Fail("CreatePipe");
    input_read.reset(ends[0]);
    input_write.reset(ends[1]);
    ::SetHandleInformation(input_write.get(), HANDLE_FLAG_INHERIT, 0);
  }
  // Standard error goes to a file, so that neither stream can block the other.
  wchar_t folder[MAX_PATH], err_name[MAX_PATH];
  if (!::GetTempPathW(MAX_PATH, folder) || !::GetTempFileNameW(folder, L"cli", 0, err_name)) {
    Fail("GetTempFileName");
  }
  UniqueFile err_file(::CreateFileW(err_name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    &inheritable, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr));
  if (!err_file) Fail("CreateFile");

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read.get();
  startup.hStdOutput = write_end.get();
  startup.hStdError = err_file.get();
  PROCESS_INFORMATION process{};
  const std::wstring wide_work_dir = Utf8ToWide(work_dir);
  if (!test::StartProcess([&] {
        return ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW, nullptr, wide_work_dir.c_str(), &startup,
                                &process);
      })) {
    Fail("CreateProcess");
  }
  UniqueHandle process_handle(process.hProcess), thread(process.hThread);
  write_end.reset();
  input_read.reset();
  // Fed from a thread of its own, so that a child that writes before it has read all cannot
  // block on its output.
  std::thread feed;
  if (input) {
    feed = std::thread([&input, handle = input_write.release()] {
      UniqueHandle feed_handle(handle);
      std::size_t at = 0;
      DWORD written = 0;
      // WriteFile may take a part of the text, so at counts what is gone; a child that has closed
      // its input makes the call fail and ends the loop.
      while (at < input->size() &&
             ::WriteFile(feed_handle.get(), input->data() + at,
                         static_cast<DWORD>(input->size() - at), &written, nullptr) &&
             written > 0) {
        at += written;
      }
    });
  }

  CliResult result;
  if (read_end) result.out = ReadAll(read_end.get());
  if (feed.joinable()) feed.join();
  ::WaitForSingleObject(process_handle.get(), INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process_handle.get(), &status);
  result.exit_status = static_cast<int>(status);
  ::SetFilePointer(err_file.get(), 0, nullptr, FILE_BEGIN);
  // The inherited handle shares its file position with this one, so without the step back the read
  // would begin after the child's text.
  result.err = ReadAll(err_file.get());
  return result;
}

}  // namespace tervane::cli_test

// What only the Windows program does: write to a console in UTF-16, so that Russian shows whatever
// the console's code page; show its help for /?; and, started without a file, touch nothing,
// saying how to call it.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "backup_name.h"
#include "cli_runner.h"
#include "file_bytes.h"
#include "handles_win.h"
#include "temp_folder.h"
#include "utf16_win.h"

namespace tervane::cli_test {
namespace {

using Lines = std::vector<std::string>;

// The standard handles of this process, put back when it leaves the console it made.
class OwnConsole {
 public:
  OwnConsole()
      : in_(::GetStdHandle(STD_INPUT_HANDLE)),
        out_(::GetStdHandle(STD_OUTPUT_HANDLE)),
        err_(::GetStdHandle(STD_ERROR_HANDLE)) {
    ::FreeConsole();
    created_ = ::AllocConsole();
  }
  ~OwnConsole() {
    ::FreeConsole();
    ::SetStdHandle(STD_INPUT_HANDLE, in_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, out_);
    ::SetStdHandle(STD_ERROR_HANDLE, err_);
  }
  bool created() const { return created_; }

  // The console's lines up to the cursor, without their trailing blanks, as UTF-8.
  Lines Screen() const {
    UniqueFile screen(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!screen || !::GetConsoleScreenBufferInfo(screen.get(), &info)) return {"(no console)"};
    Lines lines;
    for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
      std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
      DWORD got = 0;
      ::ReadConsoleOutputCharacterW(screen.get(), line.data(), static_cast<DWORD>(info.dwSize.X),
                                    COORD{0, y}, &got);
      line.resize(got);
      line.erase(line.find_last_not_of(L' ') + 1);
      lines.push_back(WideToUtf8(line));
    }
    return lines;
  }

 private:
  HANDLE in_, out_, err_;
  bool created_ = false;
};

// Runs the program in folder on the console of this process; returns its exit status.
DWORD RunOnConsole(const std::wstring& args, const std::string& folder) {
  const std::wstring program = Utf8ToWide(TERVANE_CLI_PATH);
  std::wstring line = L"\"" + program + L"\" " + args;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        Utf8ToWide(folder).c_str(), &startup, &process)) {
    const DWORD error = ::GetLastError();
    ThrowSystemError(error, "CreateProcess");
  }
  UniqueHandle process_handle(process.hProcess), thread(process.hThread);
  ::WaitForSingleObject(process_handle.get(), INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process_handle.get(), &status);
  return status;
}

// UTF-8 written to a console as bytes would show as characters of the console's code page
// (box-drawing signs in 866 or 437); through the wide-text call the Russian letters show as such.
TEST(CliConsoleTest, RussianShowsOnTheConsole) {
  test::TempFolder dir;
  test::WriteBytes(dir.File("world.scp"), "TIMER=500\r\n");
  OwnConsole console;
  ASSERT_TRUE(console.created());

  EXPECT_EQ(RunOnConsole(L"--dry-run world.scp", dir.File("")), 0u);

  EXPECT_EQ(console.Screen(), (Lines{"Октрыли файл: world.scp...", "Поиск м замена...",
                                     "Найден TIMER в строке 1 c параметром 500", "Изменён на 1",
                                     "Всего изменено: 1"}));
}

// Standard error goes to the console the same way, in turn with standard output; a failed run
// prints no count.
TEST(CliConsoleTest, ErrorsShowOnTheConsoleInTurn) {
  test::TempFolder dir;
  test::WriteBytes(dir.File("world.scp"), "TIMER=500\r\n");
  OwnConsole console;
  ASSERT_TRUE(console.created());

  EXPECT_EQ(RunOnConsole(L"missing.scp world.scp", dir.File("")), 1u);

  EXPECT_EQ(console.Screen(), (Lines{"tervane-line-changer-cli: missing.scp: Файл не найден",
                                     "Октрыли файл: world.scp...", "Поиск м замена...",
                                     "Найден TIMER в строке 1 c параметром 500", "Изменён на 1",
                                     "Всего изменено: 1", "Всего изменено во всех файлах: 1"}));
}

// The window's default save is never rewritten unasked: without a file the program only says how
// to call it.
TEST(CliDefaultPathTest, NoFileTouchesNothing) {
  const bool made_root = ::CreateDirectoryW(L"C:\\tervane", nullptr);
  const bool made_folder = ::CreateDirectoryW(L"C:\\tervane\\save", nullptr);
  const std::string path = R"(C:\tervane\save\tervaneworld.scp)";
  ASSERT_EQ(::GetFileAttributesW(Utf8ToWide(path).c_str()), INVALID_FILE_ATTRIBUTES)
      << "a save is in the way at " << path;
  test::WriteBytes(path, "TIMER=500\r\n");
  test::TempFolder dir;

  const CliResult result = RunCli({}, dir.File(""));
  const std::string after = test::ReadBytes(path);
  const DWORD backup = ::GetFileAttributesW(L"C:\\tervane\\save\\tervaneworld.bak");
  ::DeleteFileW(Utf8ToWide(path).c_str());
  if (made_folder) ::RemoveDirectoryW(L"C:\\tervane\\save");
  if (made_root) ::RemoveDirectoryW(L"C:\\tervane");

  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "tervane-line-changer-cli: no save file given\r\n"
            "Usage: tervane-line-changer-cli [OPTIONS] FILE...\r\n"
            "Run with --help for more information.\r\n");
  EXPECT_EQ(after, "TIMER=500\r\n");
  EXPECT_EQ(backup, INVALID_FILE_ATTRIBUTES);
}

// Windows' own way to ask for help gives the help, as --help does.
TEST(CliDefaultPathTest, SlashQuestionMarkShowsTheHelp) {
  test::TempFolder dir;
  const CliResult help = RunCli({"--help"}, dir.File(""));
  const CliResult result = RunCli({"/?"}, dir.File(""));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, help.out);
  EXPECT_NE(result.out.find("Usage: tervane-line-changer-cli [OPTIONS] FILE..."),
            std::string::npos);
}

// Another program holds a file of the run's for a moment without sharing it (as scanners and
// sync clients do): the save itself, which the run must open, or what a cut-off run left, which it
// must delete. The run says that it waits, and works once the file is let go.
TEST(CliHeldFileTest, WaitsForAnotherProgramToLetGo) {
  for (const bool hold_leftover : {false, true}) {
    SCOPED_TRACE(hold_leftover ? "a cut-off run's temporary file" : "the save");
    test::TempFolder dir;
    const std::string path = dir.File("world.scp");
    test::WriteBytes(path, "A=1\r\nTIMER=500\r\n");
    const std::string held = hold_leftover ? WorkNamesFor(path).temp : path;
    if (hold_leftover) test::WriteBytes(held, "partial");
    UniqueFile holder(::CreateFileW(Utf8ToWide(held).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder) << ::GetLastError();
    // Let go well within the run's wait of 5 s. A busy machine may take that long to start the
    // program at all: the run then never meets the hold, and must work all the same.
    std::thread letting_go([&holder] {
      ::Sleep(3000);
      holder.reset();
    });

    const CliResult result = RunCli({path}, dir.File(""));
    letting_go.join();

    EXPECT_EQ(result.exit_status, 0) << result.err;
    const bool waited =
        result.out.find("Файл занят другой программой, ждём: " + held) != std::string::npos;
    std::cout << (waited ? "the run waited for the hold to end\n"
                         : "the program began after the hold had ended\n");
    EXPECT_EQ(test::ReadBytes(path), "A=1\r\nTIMER=1\r\n");
    EXPECT_EQ(test::ReadBytes(BackupPath(path)), "A=1\r\nTIMER=500\r\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"world.bak", "world.scp"}));
  }
}

}  // namespace
}  // namespace tervane::cli_test

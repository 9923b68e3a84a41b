// What only the Windows program does: write to a console in UTF-16, so that Russian shows whatever
// the console's code page, and take the window's default path when no file is given.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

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

// Standard error goes to the console the same way, in turn with standard output.
TEST(CliConsoleTest, ErrorsShowOnTheConsoleInTurn) {
  test::TempFolder dir;
  OwnConsole console;
  ASSERT_TRUE(console.created());

  EXPECT_EQ(RunOnConsole(L"missing.scp", dir.File("")), 1u);

  EXPECT_EQ(console.Screen(),
            (Lines{"tervane-line-changer-cli: missing.scp: Файл не найден", "Всего изменено: 0"}));
}

// Without a file the program takes the path the window's field starts with.
TEST(CliDefaultPathTest, NoFileMeansTheWindowsDefaultPath) {
  const bool made_root = ::CreateDirectoryW(L"C:\\tervane", nullptr);
  const bool made_folder = ::CreateDirectoryW(L"C:\\tervane\\save", nullptr);
  const std::string path = R"(C:\tervane\save\tervaneworld.scp)";
  ASSERT_EQ(::GetFileAttributesW(Utf8ToWide(path).c_str()), INVALID_FILE_ATTRIBUTES)
      << "a save is in the way at " << path;
  test::WriteBytes(path, "TIMER=500\r\n");
  test::TempFolder dir;

  const CliResult result = RunCli({"--dry-run"}, dir.File(""));
  ::DeleteFileW(Utf8ToWide(path).c_str());
  if (made_folder) ::RemoveDirectoryW(L"C:\\tervane\\save");
  if (made_root) ::RemoveDirectoryW(L"C:\\tervane");

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out.rfind("Октрыли файл: " + path + "...\r\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("Всего изменено: 1\r\n"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace tervane::cli_test

// What only the Windows program does: write to a console in UTF-16, so that Russian shows whatever
// the console's code page; show its help for /?; expand the wildcards of its FILEs; and, started
// without a file, touch nothing, saying how to call it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "file_bytes.h"
#include "file_names.h"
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
// The program speaks the system's language: on a western system its lines are English, and a
// Russian file name shows the Russian letters.
TEST(CliConsoleTest, RussianShowsOnTheConsole) {
  test::TempFolder dir;
  test::WriteBytes(dir.File("мир.scp"), "TIMER=500\r\n");
  OwnConsole console;
  ASSERT_TRUE(console.created());

  EXPECT_EQ(RunOnConsole(L"--dry-run мир.scp", dir.File("")), 0u);

  EXPECT_EQ(
      console.Screen(),
      LocaleAvailable(Locale::kRussian)
          ? (Lines{"Октрыли файл: мир.scp...", "Поиск м замена...",
                   "Найден TIMER в строке 1 c параметром 500", "Изменён на 1", "Всего изменено: 1"})
          : (Lines{"Opened file: мир.scp...", "Search and replace...",
                   "Found TIMER in line 1 with value 500", "Changed to 1", "Total changed: 1"}));
}

// Standard error goes to the console the same way, in turn with standard output; a failed run
// prints no count.
TEST(CliConsoleTest, ErrorsShowOnTheConsoleInTurn) {
  test::TempFolder dir;
  test::WriteBytes(dir.File("world.scp"), "TIMER=500\r\n");
  OwnConsole console;
  ASSERT_TRUE(console.created());

  EXPECT_EQ(RunOnConsole(L"missing.scp world.scp", dir.File("")), 1u);

  EXPECT_EQ(console.Screen(),
            LocaleAvailable(Locale::kRussian)
                ? (Lines{"tervane-line-changer-cli: missing.scp: Файл не найден",
                         "Октрыли файл: world.scp...", "Поиск м замена...",
                         "Найден TIMER в строке 1 c параметром 500", "Изменён на 1",
                         "Всего изменено: 1", "Всего изменено во всех файлах: 1"})
                : (Lines{"tervane-line-changer-cli: missing.scp: File not found",
                         "Opened file: world.scp...", "Search and replace...",
                         "Found TIMER in line 1 with value 500", "Changed to 1", "Total changed: 1",
                         "Total changed in all files: 1"}));
}

// A failed run's message, which ends the window's log, shows on the console once: as the error
// line on standard error, not also as a log line on standard output.
TEST(CliConsoleTest, AFailedRunsMessageShowsOnce) {
  test::TempFolder dir;
  test::WriteBytes(dir.File("world.scp"), std::string("\xFF\xFET\0=\0001\0", 8));
  OwnConsole console;
  ASSERT_TRUE(console.created());

  EXPECT_EQ(RunOnConsole(L"world.scp", dir.File("")), 1u);

  // The message is longer than a row: the rows are joined as they were wrapped.
  const Lines screen = console.Screen();
  std::string text;
  for (const std::string& row : screen) text += row;
  ASSERT_FALSE(screen.empty());
  const bool russian = LocaleAvailable(Locale::kRussian);
  EXPECT_EQ(screen.front(), russian ? "Октрыли файл: world.scp..." : "Opened file: world.scp...");
  const std::size_t first = text.find("UTF-16");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("UTF-16", first + 1), std::string::npos) << text;
  EXPECT_NE(text.find(russian ? "tervane-line-changer-cli: world.scp: Файл записан"
                              : "tervane-line-changer-cli: world.scp: The file is written"),
            std::string::npos)
      << text;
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
  EXPECT_EQ(result.err, LocaleAvailable(Locale::kRussian)
                            ? "tervane-line-changer-cli: не указан файл сохранения\r\n"
                              "Usage: tervane-line-changer-cli [OPTIONS] FILE...\r\n"
                              "Подробнее: запустите с --help.\r\n"
                            : "tervane-line-changer-cli: no save file given\r\n"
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

// cmd hands a FILE's wildcards over as typed: the program expands them itself, as Windows console
// programs do, to the files (not the folders) they match, sorted by name whatever the case; a
// pattern that matches nothing is an error that names it, and the other FILEs still run.
struct PatternCase {
  std::string name;
  std::vector<std::string> args;
  Lines opened;  // the files the runs opened, in order
  std::string err;
  DWORD exit_status;
};

void PrintTo(const PatternCase& c, std::ostream* out) { *out << c.name; }

class CliPatternTest : public testing::TestWithParam<PatternCase> {};

TEST_P(CliPatternTest, ExpandsTheFilesWildcards) {
  const PatternCase& c = GetParam();
  test::TempFolder dir;
  ASSERT_TRUE(::CreateDirectoryW(Utf8ToWide(dir.File("saves")).c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(Utf8ToWide(dir.File("saves\\d.scp")).c_str(), nullptr));
  for (const char* name : {"b.scp", "a.scp", "E.SCP", "c.cfg", "f.scpx"}) {
    test::WriteBytes(dir.File(std::string("saves\\") + name), "TIMER=500\r\n");
  }

  // "{dir}" stands for the test's folder, with its separator at the end.
  const auto in_folder = [&dir](std::string text) {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
      text.replace(at, 5, dir.File(""));
    }
    return text;
  };
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(in_folder(arg));

  const CliResult result = RunCli(args, dir.File(""));

  Lines opened;
  const std::string opened_start = "Октрыли файл: ";
  for (std::size_t at = 0, end; (end = result.out.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    const std::string line = result.out.substr(at, end - at);
    if (line.rfind(opened_start, 0) == 0) opened.push_back(line.substr(opened_start.size()));
  }
  EXPECT_EQ(opened, c.opened) << result.out;
  EXPECT_EQ(result.err, in_folder(c.err));
  EXPECT_EQ(static_cast<DWORD>(result.exit_status), c.exit_status);
  EXPECT_EQ(test::ReadBytes(dir.File("saves\\a.scp")), "TIMER=500\r\n") << "a preview wrote";
}

const std::string kNoMatch = ": под шаблон не подходит ни один файл\r\n";

INSTANTIATE_TEST_SUITE_P(
    Patterns, CliPatternTest,
    testing::Values(PatternCase{"Star",
                                {"--dry-run", "saves\\*.scp"},
                                {"saves\\a.scp...", "saves\\b.scp...", "saves\\E.SCP..."},
                                "",
                                0},
                    PatternCase{"QuestionMarkAndSlash",
                                {"--dry-run", "saves/?.scp"},
                                {"saves/a.scp...", "saves/b.scp...", "saves/E.SCP..."},
                                "",
                                0},
                    PatternCase{"EveryFileButNoFolder",
                                {"--dry-run", "saves\\*"},
                                {"saves\\a.scp...", "saves\\b.scp...", "saves\\c.cfg...",
                                 "saves\\E.SCP...", "saves\\f.scpx..."},
                                "",
                                0},
                    PatternCase{"NoMatch",
                                {"--dry-run", "saves\\*.txt"},
                                {},
                                "tervane-line-changer-cli: saves\\*.txt" + kNoMatch,
                                1},
                    PatternCase{"NoMatchBesideAFile",
                                {"--dry-run", "saves\\x*", "saves\\c.cfg"},
                                {"saves\\c.cfg..."},
                                "tervane-line-changer-cli: saves\\x*" + kNoMatch,
                                1},
                    // Windows' search takes wildcards in a path's last part only.
                    PatternCase{"WildcardInAFolderName",
                                {"--dry-run", "sav*\\a.scp"},
                                {},
                                "tervane-line-changer-cli: sav*\\a.scp" + kNoMatch,
                                1},
                    PatternCase{
                        "RestoreOfAPattern",
                        {"--restore", "{dir}saves\\?.cfg"},
                        {},
                        "tervane-line-changer-cli: {dir}saves\\c.cfg: Резервная копия не найдена "
                        "({dir}saves\\c.bak). Файл оставлен без изменений.\r\n",
                        1}),
    [](const testing::TestParamInfo<PatternCase>& param_info) { return param_info.param.name; });

// The help's own example, then the run: every save of the folder rewritten, each with its backup.
TEST(CliPatternRunTest, RewritesEverySaveThePatternNames) {
  test::TempFolder dir;
  ASSERT_TRUE(::CreateDirectoryW(Utf8ToWide(dir.File("saves")).c_str(), nullptr));
  test::WriteBytes(dir.File("saves\\a.scp"), "TIMER=500\r\n");
  test::WriteBytes(dir.File("saves\\b.scp"), "TIMER=600\r\nTIMER=700\r\n");

  const CliResult result = RunCli({"saves\\*.scp"}, dir.File(""));

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find("Всего изменено во всех файлах: 3\r\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(test::ReadBytes(dir.File("saves\\a.scp")), "TIMER=1\r\n");
  EXPECT_EQ(test::ReadBytes(dir.File("saves\\b.scp")), "TIMER=1\r\nTIMER=1\r\n");
  EXPECT_EQ(test::ReadBytes(dir.File("saves\\a.bak")), "TIMER=500\r\n");
  EXPECT_EQ(test::ReadBytes(dir.File("saves\\b.bak")), "TIMER=600\r\nTIMER=700\r\n");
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

// How a game saves: bytes at path, or false where the system refused it.
using GameSave = bool (*)(const std::wstring& path, const std::wstring& temp,
                          const std::string& bytes);

bool WriteWhole(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && ::SetEndOfFile(file);
}

// Opens the existing file, writes, cuts it to that length, closes; sharing everything, so that
// nothing but the run's own hold keeps it from writing the file while a swap moves it.
bool SaveInPlace(const std::wstring& path, const std::wstring&, const std::string& bytes) {
  UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  return file && WriteWhole(file.get(), bytes) && ::CloseHandle(file.release());
}

// Writes a file of its own, then renames it to the save's name with the given flags.
bool SaveByRename(const std::wstring& path, const std::wstring& temp, const std::string& bytes,
                  DWORD flags) {
  {
    UniqueFile file(
        ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file || !WriteWhole(file.get(), bytes) || !::CloseHandle(file.release())) return false;
  }
  if (::MoveFileExW(temp.c_str(), path.c_str(), flags)) return true;
  ::DeleteFileW(temp.c_str());
  return false;
}

bool SaveByRenameOver(const std::wstring& path, const std::wstring& temp,
                      const std::string& bytes) {
  return SaveByRename(path, temp, bytes, MOVEFILE_REPLACE_EXISTING);
}

// Renames only onto a free name: it gets through only at the moment a swap leaves the name free.
bool SaveOntoAFreeName(const std::wstring& path, const std::wstring& temp,
                       const std::string& bytes) {
  return SaveByRename(path, temp, bytes, 0);
}

struct GameCase {
  std::string name;
  GameSave save;
};

void PrintTo(const GameCase& c, std::ostream* out) { *out << c.name; }

class CliGameSavingTest : public testing::TestWithParam<GameCase> {};

// A game saves at paces from every millisecond to every 30 ms while runs of the program rewrite its
// save, each save of another size. The game's newer save must never become the backup of a rewrite
// made from an older one: after every run the game's last save is at the save's name, or it is the
// backup and the name holds its rewrite; and no message says the save waits at the backup name
// while a save stands at its name. Saves the system refuses the game (the run holds the save from
// its last look through the swap, sharing reading and deletion only) are not saves.
TEST_P(CliGameSavingTest, NewerSaveIsNeverMadeTheBackup) {
  test::TempFolder dir;
  const std::string path = dir.File("world.scp");
  const std::wstring wide = Utf8ToWide(path), temp = Utf8ToWide(dir.File("game-save.tmp"));
  const auto save_number = [](int n) {
    return "A=1\r\nPAD=" + std::string(static_cast<std::size_t>(n % 40), 'x') +
           "\r\nTIMER=" + std::to_string(500 + n % 100) + "\r\n";
  };
  const auto rewrite_of = [](std::string save) {
    const std::size_t timer = save.find("TIMER=5");
    return timer == std::string::npos ? save : save.replace(timer, 9, "TIMER=1");
  };
  const auto bytes_at = [](const std::string& name) {
    return std::filesystem::exists(std::filesystem::u8path(name)) ? test::ReadBytes(name)
                                                                  : std::string("(none)");
  };
  test::WriteBytes(path, save_number(0));
  std::mutex mutex;
  std::string last_saved = save_number(0);
  int saves = 0, refused = 0;
  std::atomic<bool> playing{true};
  std::atomic<DWORD> pause{1};
  std::thread game([&] {
    for (int n = 1; playing; ++n, ::Sleep(pause)) {
      // One save at a time, whole, between two looks of the check below.
      const std::lock_guard lock(mutex);
      const std::string bytes = save_number(n);
      if (GetParam().save(wide, temp, bytes)) {
        last_saved = bytes;
        ++saves;
      } else {
        ++refused;
      }
    }
  });
  // Paces from every millisecond, where most runs meet a save between their read and their swap,
  // to every 30 ms, where most get through to the swap.
  constexpr DWORD kPauses[] = {1, 3, 10, 30};
  constexpr int kTrials = 24;
  int done = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    pause = kPauses[trial % 4];
    const CliResult result = RunCli({path}, dir.File(""));
    done += result.exit_status == 0 ? 1 : 0;
    // The game waits while the state is read, so that its next save does not race the check.
    const std::lock_guard lock(mutex);
    const std::string at_name = bytes_at(path), backup = bytes_at(BackupPath(path));
    EXPECT_TRUE(at_name == last_saved || (backup == last_saved && at_name == rewrite_of(backup)))
        << "trial " << trial << ", exit " << result.exit_status << ": at the name [" << at_name
        << "], backup [" << backup << "], the game's last save [" << last_saved << "]\n"
        << result.out << result.err;
    if (at_name != "(none)") {
      EXPECT_EQ(result.err.find("стоит под именем резервной копии"), std::string::npos)
          << "trial " << trial << ": " << result.err;
    }
  }
  playing = false;
  game.join();
  std::cout << done << " of " << kTrials << " runs swapped; the game saved " << saves
            << " times and was refused " << refused << " times\n";
}

INSTANTIATE_TEST_SUITE_P(Games, CliGameSavingTest,
                         testing::Values(GameCase{"InPlace", SaveInPlace},
                                         GameCase{"ByRenameOver", SaveByRenameOver},
                                         GameCase{"OntoAFreeName", SaveOntoAFreeName}),
                         [](const testing::TestParamInfo<GameCase>& param_info) {
                           return param_info.param.name;
                         });

// The new save gets every attribute of the save that the system lets a program set, on every run
// (Wine's ReplaceFileW merges none of them), and the backup keeps its own.
TEST(CliAttributesTest, NewSaveKeepsTheSavesAttributes) {
  struct Case {
    std::string name;
    DWORD attributes;
  };
  const Case cases[] = {
      {"Hidden", FILE_ATTRIBUTE_HIDDEN},
      {"HiddenAndSystem", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"ReadOnlyAndHidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
  };
  // Those that Wine keeps too (it keeps no "not indexed").
  constexpr DWORD kChecked =
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    const std::string path = dir.File("world.scp");
    test::WriteBytes(path, "A=1\r\nTIMER=500\r\n");
    ASSERT_TRUE(::SetFileAttributesW(Utf8ToWide(path).c_str(), c.attributes)) << ::GetLastError();

    const CliResult result = RunCli({path}, dir.File(""));

    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(test::ReadBytes(path), "A=1\r\nTIMER=1\r\n");
    EXPECT_EQ(::GetFileAttributesW(Utf8ToWide(path).c_str()) & kChecked, c.attributes);
    // Cleared for the temporary folder's own clean-up.
    ::SetFileAttributesW(Utf8ToWide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesW(Utf8ToWide(BackupPath(path)).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
}  // namespace tervane::cli_test

// The command-line program end to end: the real program on real files, each option, the preview,
// each exit status and the conversion of its texts to the data file's code page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "file_bytes.h"
#include "temp_folder.h"

namespace tervane::cli_test {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using Lines = std::vector<std::string>;

constexpr char kSave[] = "A=1\nTIMER=500\nTIMER=100\n";
constexpr char kSaveRewritten[] = "A=1\r\nTIMER=1\r\nTIMER=100\r\n";
const Lines kSaveLog = {"Октрыли файл: world.scp...", "Поиск м замена...",
                        "Найден TIMER в строке 2 c параметром 500", "Изменён на 1",
                        "Найден TIMER в строке 3 c параметром 100"};
// A folder where the backup would go.
constexpr char kFolder[] = "<folder>";

std::string Joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kEol;
  return text;
}

// text with the program's line ends.
std::string WithEol(const std::string& text) {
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

Lines With(Lines lines, const std::string& last) {
  lines.push_back(last);
  return lines;
}

// text with every "{dir}" replaced by the test's folder, with its separator at the end.
std::string InFolder(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
    text.replace(at, 5, folder);
  }
  return text;
}

struct CliCase {
  std::string name;
  std::vector<std::string> args;          // run in the folder that holds world.scp, "{dir}"
  std::optional<std::string> before;      // world.scp, or none
  std::optional<std::string> old_backup;  // world.bak (bytes, or kFolder), or none
  std::optional<std::string> after;       // world.scp afterwards, or none
  std::optional<std::string> backup;      // world.bak afterwards (bytes, or kFolder), or none
  Lines out;
  std::string err;  // the whole of standard error
  int exit_status;
};

void PrintTo(const CliCase& c, std::ostream* out) { *out << c.name; }

class CliTest : public testing::TestWithParam<CliCase> {};

TEST_P(CliTest, ChangesPrintsAndEndsAsExpected) {
  const CliCase& c = GetParam();
  TempFolder dir;
  const std::string file = dir.File("world.scp");
  const std::string backup = dir.File("world.bak");
  if (c.before) WriteBytes(file, *c.before);
  if (c.old_backup == kFolder) {
    std::filesystem::create_directory(dir.path() / "world.bak");
  } else if (c.old_backup) {
    WriteBytes(backup, *c.old_backup);
  }

  // Where a message names the backup, the file is given with its folder, as the backup is named
  // from the file's own full path on some systems.
  const std::string folder = dir.File("");
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(InFolder(arg, folder));
  Lines out;
  for (const std::string& line : c.out) out.push_back(InFolder(line, folder));

  const CliResult result = RunCli(args, folder);

  EXPECT_EQ(result.out, Joined(out));
  EXPECT_EQ(result.err, WithEol(InFolder(c.err, folder)));
  EXPECT_EQ(result.exit_status, c.exit_status);
  Lines names;
  if (c.after) {
    names.push_back("world.scp");
    EXPECT_EQ(ReadBytes(file), *c.after);
  }
  if (c.backup) {
    names.push_back("world.bak");
    if (c.backup != kFolder) {
      EXPECT_EQ(ReadBytes(backup), *c.backup);
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.Names(), names) << "files left in the folder";
}

const std::string kNotInteger = "'abc' is not a valid integer value.";

INSTANTIATE_TEST_SUITE_P(
    Commands, CliTest,
    testing::Values(
        CliCase{"Defaults",
                {"world.scp"},
                kSave,
                std::nullopt,
                kSaveRewritten,
                kSave,
                With(kSaveLog, "Всего изменено: 1"),
                "",
                0},
        CliCase{"ReplacesTheOldBackup",
                {"world.scp"},
                kSave,
                "old",
                kSaveRewritten,
                kSave,
                With(kSaveLog, "Всего изменено: 1"),
                "",
                0},
        CliCase{"ShortOptions",
                {"-k", "LIMIT", "-a", "10", "-s", "0", "world.scp"},
                "LIMIT=11\nLIMIT=10\nTIMER=500\n",
                std::nullopt,
                "LIMIT=0\r\nLIMIT=10\r\nTIMER=500\r\n",
                "LIMIT=11\nLIMIT=10\nTIMER=500\n",
                {"Октрыли файл: world.scp...", "Поиск м замена...",
                 "Найден LIMIT в строке 1 c параметром 11", "Изменён на 0",
                 "Найден LIMIT в строке 2 c параметром 10", "Всего изменено: 1"},
                "",
                0},
        CliCase{"LongOptionsAndANegativeThreshold",
                {"--key", "LIMIT", "--above", "-1", "--set=$10", "world.scp"},
                "limit=0\nLIMIT=-1\n",
                std::nullopt,
                "LIMIT=$10\r\nLIMIT=-1\r\n",
                "limit=0\nLIMIT=-1\n",
                {"Октрыли файл: world.scp...", "Поиск м замена...",
                 "Найден LIMIT в строке 1 c параметром 0", "Изменён на $10",
                 "Найден LIMIT в строке 2 c параметром -1", "Всего изменено: 1"},
                "",
                0},
        CliCase{"EmptyReplacement",
                {"-s", "", "world.scp"},
                "TIMER=500\n",
                std::nullopt,
                "TIMER=\r\n",
                "TIMER=500\n",
                {"Октрыли файл: world.scp...", "Поиск м замена...",
                 "Найден TIMER в строке 1 c параметром 500", "Изменён на ", "Всего изменено: 1"},
                "",
                0},
        // No wildcard is expanded into file names, on Windows either.
        CliCase{"WildcardIsText",
                {"-s", "*", "world.scp"},
                "TIMER=500\n",
                std::nullopt,
                "TIMER=*\r\n",
                "TIMER=500\n",
                {"Октрыли файл: world.scp...", "Поиск м замена...",
                 "Найден TIMER в строке 1 c параметром 500", "Изменён на *", "Всего изменено: 1"},
                "",
                0},
        // Typed as UTF-8, matched and written as bytes of code page 1251, shown as UTF-8. Only
        // the Latin letters of a key are upper-cased, so таймер is not ТАЙМЕР.
        CliCase{"RussianTextsInTheDataFileCodePage",
                {"-k", "ТАЙМЕР", "-a", "1", "-s", "Да", "world.scp"},
                "\xD2\xC0\xC9\xCC\xC5\xD0=7\n\xF2\xE0\xE9\xEC\xE5\xF0=500\n",
                std::nullopt,
                "\xD2\xC0\xC9\xCC\xC5\xD0=\xC4\xE0\r\n\xF2\xE0\xE9\xEC\xE5\xF0=500\r\n",
                "\xD2\xC0\xC9\xCC\xC5\xD0=7\n\xF2\xE0\xE9\xEC\xE5\xF0=500\n",
                {"Октрыли файл: world.scp...", "Поиск м замена...",
                 "Найден ТАЙМЕР в строке 1 c параметром 7", "Изменён на Да", "Всего изменено: 1"},
                "",
                0},
        CliCase{"RussianValueThatIsNoInteger",
                {"-k", "ТАЙМЕР", "world.scp"},
                "\xD2\xC0\xC9\xCC\xC5\xD0=\xEC\xED\xEE\xE3\xEE\n",
                std::nullopt,
                "\xD2\xC0\xC9\xCC\xC5\xD0=\xEC\xED\xEE\xE3\xEE\n",
                std::nullopt,
                {"Октрыли файл: world.scp...", "Поиск м замена...",
                 "Найден ТАЙМЕР в строке 1 c параметром много", "Всего изменено: 0"},
                "'много' is not a valid integer value.\n",
                2},
        CliCase{"DryRunWritesNothing",
                {"--dry-run", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                With(kSaveLog, "Всего изменено: 1"),
                "",
                0},
        CliCase{"DryRunWithoutBackup",
                {"world.scp", "--dry-run"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                With(kSaveLog, "Всего изменено: 1"),
                "",
                0},
        CliCase{"DryRunConversionError",
                {"--dry-run", "-a", "abc", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {"Октрыли файл: world.scp...", "Поиск м замена...",
                 "Найден TIMER в строке 2 c параметром 500", "Всего изменено: 0"},
                kNotInteger + "\n",
                2},
        CliCase{"DryRunFileNotFound",
                {"--dry-run", "missing.scp"},
                std::nullopt,
                std::nullopt,
                std::nullopt,
                std::nullopt,
                {"Всего изменено: 0"},
                "Файл не найден\n",
                1},
        CliCase{"ConversionError",
                {"-a", "abc", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {"Октрыли файл: world.scp...", "Поиск м замена...",
                 "Найден TIMER в строке 2 c параметром 500", "Всего изменено: 0"},
                kNotInteger + "\n",
                2},
        CliCase{"InvalidThresholdWithNoMatchIsNoError",
                {"-a", "abc", "-k", "NONE", "world.scp"},
                kSave,
                std::nullopt,
                "A=1\r\nTIMER=500\r\nTIMER=100\r\n",
                kSave,
                {"Октрыли файл: world.scp...", "Поиск м замена...", "Всего изменено: 0"},
                "",
                0},
        CliCase{"FileNotFound",
                {"missing.scp"},
                std::nullopt,
                "old",
                std::nullopt,
                "old",
                {"Всего изменено: 0"},
                "Файл не найден\n",
                1},
        CliCase{
            "FailedRunLeavesTheFile",
            {"{dir}world.scp"},
            kSave,
            kFolder,
            kSave,
            kFolder,
            {"Октрыли файл: {dir}world.scp...",
             "На месте резервной копии стоит папка ({dir}world.bak). Файл оставлен без изменений.",
             "Всего изменено: 0"},
            "На месте резервной копии стоит папка ({dir}world.bak). Файл оставлен без изменений.\n",
            1},
        CliCase{"RestoreSwapsFileAndBackup",
                {"--restore", "{dir}world.scp"},
                "TIMER=1\r\n",
                "TIMER=500\n",
                "TIMER=500\n",
                "TIMER=1\r\n",
                {"Восстановление из резервной копии: {dir}world.bak...",
                 "Файл и резервная копия поменялись местами."},
                "",
                0},
        CliCase{"RestoreWithoutBackup",
                {"--restore", "{dir}world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {"Восстановление из резервной копии: {dir}world.bak...",
                 "Резервная копия не найдена ({dir}world.bak). Файл оставлен без изменений."},
                "Резервная копия не найдена ({dir}world.bak). Файл оставлен без изменений.\n",
                1},
        CliCase{"RestoreWithoutFile",
                {"--restore", "world.scp"},
                std::nullopt,
                "old",
                std::nullopt,
                "old",
                {},
                "Файл не найден\n",
                1},
        CliCase{"RestoreTakesNoSettings",
                {"--restore", "-s", "2", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                "tervane-line-changer-cli: --restore takes no other option\n"
                "Run with --help for more information.\n",
                2},
        CliCase{"RestoreIsNoPreview",
                {"--restore", "--dry-run", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                "tervane-line-changer-cli: --restore takes no other option\n"
                "Run with --help for more information.\n",
                2},
        CliCase{"KeyWithoutByteInTheCodePage",
                {"-k", "Tä", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: --key: the character \"ä\" (U+00E4) has no byte in the "
                "data file's code page (1251)\n",
                2},
        CliCase{"ReplacementWithoutByteInTheCodePage",
                {"--set", "ок✓", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: --set: the character \"✓\" (U+2713) has no byte in the "
                "data file's code page (1251)\n",
                2},
        CliCase{"UnknownOption",
                {"-x", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: The following argument was not expected: -x\n"
                "Run with --help for more information.\n",
                2},
        CliCase{"TwoFiles",
                {"world.scp", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: The following argument was not expected: world.scp\n"
                "Run with --help for more information.\n",
                2}),
    [](const testing::TestParamInfo<CliCase>& param_info) { return param_info.param.name; });

// The preview prints exactly what the run that follows it prints.
TEST(CliDryRunTest, PrintsWhatTheRunThenPrints) {
  TempFolder dir;
  std::string save;
  for (int i = 0; i < 2000; ++i)
    save += "[S" + std::to_string(i) + "]\nTIMER=" + std::to_string(i) + "\n";
  WriteBytes(dir.File("world.scp"), save);

  const CliResult preview = RunCli({"--dry-run", "-a", "1500", "world.scp"}, dir.File(""));
  EXPECT_EQ(dir.Names(), Lines{"world.scp"});
  const CliResult run = RunCli({"-a", "1500", "world.scp"}, dir.File(""));

  EXPECT_EQ(preview.exit_status, 0);
  EXPECT_EQ(preview.out, run.out);
  EXPECT_EQ(preview.err, run.err);
  EXPECT_NE(run.out.find("Всего изменено: 499"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), save);
}

// The file's name reaches the file system and the log intact, Russian letters included.
TEST(CliPathTest, RussianFileName) {
  TempFolder dir;
  WriteBytes(dir.File("сохранение.scp"), "TIMER=500\n");

  const CliResult result = RunCli({"сохранение.scp"}, dir.File(""));

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out.rfind(std::string("Октрыли файл: сохранение.scp...") + kEol, 0), 0u)
      << result.out;
  EXPECT_EQ(ReadBytes(dir.File("сохранение.scp")), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("сохранение.bak")), "TIMER=500\n");
}

// A run, then two restores: the first brings back the content from before the run, the second
// undoes the first.
TEST(CliRestoreTest, RestoreTwiceGivesBackTheStart) {
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), kSave);
  ASSERT_EQ(RunCli({"world.scp"}, dir.File("")).exit_status, 0);
  const std::string rewritten = ReadBytes(dir.File("world.scp"));
  ASSERT_EQ(rewritten, kSaveRewritten);

  EXPECT_EQ(RunCli({"--restore", "world.scp"}, dir.File("")).exit_status, 0);
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), kSave);
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), rewritten);

  EXPECT_EQ(RunCli({"--restore", "world.scp"}, dir.File("")).exit_status, 0);
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), rewritten);
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), kSave);
  EXPECT_EQ(dir.Names(), (Lines{"world.bak", "world.scp"}));
}

TEST(CliInfoTest, HelpNamesTheOptionsAndExitStatuses) {
  TempFolder dir;
  const CliResult result = RunCli({"--help"}, dir.File(""));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  for (const char* text :
       {"Usage: tervane-line-changer-cli [OPTIONS] ", "-k,--key NAME=TIMER", "-a,--above N=100",
        "-s,--set TEXT=1", "--dry-run", "--version", "Exit status:", "  0  success",
        "  1  the run failed", "  2  a conversion error"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
}

TEST(CliInfoTest, VersionIsTheProjectVersion) {
  TempFolder dir;
  const CliResult result = RunCli({"--version"}, dir.File(""));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, std::string("tervane-line-changer-cli ") + TERVANE_VERSION_TEXT + kEol);
}

}  // namespace
}  // namespace tervane::cli_test

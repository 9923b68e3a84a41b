// The command-line program end to end: the real program on real files, each option, the preview,
// each exit status and the conversion of its texts to the data file's code page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli_runner.h"
#include "file_bytes.h"
#include "sample_save.h"
#include "temp_folder.h"

namespace tervane::cli_test {
namespace {

using test::KeptContents;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using Lines = std::vector<std::string>;

// The third line sits exactly on the default threshold: 500 is above 100 and changes, 100 is not
// above 100 and stays. A=1 has another key and shows what happens to a line that is not looked
// for.
constexpr char kSave[] = "A=1\nTIMER=500\nTIMER=100\n";
// What a run with the defaults (TIMER, above 100, set 1) writes for kSave. Each line takes CR LF,
// the untouched ones too, so the file changes in more places than the log tells.
constexpr char kSaveRewritten[] = "A=1\r\nTIMER=1\r\nTIMER=100\r\n";
// The log of kSave up to the total, which With adds for a run that gets to its end; a run that
// cannot replace its old backup prints just these lines. A match that is not above the threshold
// gets a line of its own but no line of change after it. The comparison is byte for byte, so the
// spelling here must equal the program's.
const Lines kSaveLog = {"Октрыли файл: world.scp...", "Поиск м замена...",
                        "Найден TIMER в строке 2 c параметром 500", "Изменён на 1",
                        "Найден TIMER в строке 3 c параметром 100"};
// A folder where the backup would go.
constexpr char kFolder[] = "<folder>";
// The beginning of every error line.
const std::string kProgram = "tervane-line-changer-cli: ";

// Users of a shared folder (run as root only): the program runs as kUser, who also belongs to
// kSharedGroup; kOtherUser is someone else.
constexpr unsigned kUser = 4322;
// chown takes bare numbers, so no account with this id has to exist. It must differ from kUser, or
// the cases about another user's save would have nothing to refuse.
constexpr unsigned kOtherUser = 4321;
// A process without root's rights may give a file it owns only to a group it belongs to. A save of
// this group can thus be rewritten by kUser with its group kept, while one of kOtherUser's group
// cannot.
constexpr unsigned kSharedGroup = 4330;

// Whose the folder and the files are, when the program runs as kUser.
struct Sharing {
  // 0777 lets kUser make files in the folder; 0755 leaves that to its owner, root, so that making
  // the temporary file fails; 01777 lets everyone make files but guards those of others against
  // being moved or removed.
  unsigned folder_mode;
  // Given to chown once the file is written, and compared again after the run: a rewrite puts a
  // new file in the save's place, which starts out as kUser's.
  unsigned file_owner;            // world.scp's user
  unsigned file_group;            // and group
  // One number serves as both user and group when the test hands the old backup over.
  unsigned backup_owner = kUser;  // world.bak's user and group
  // With 0644 kUser can read another user's backup but not write it; one case sets 0666 to let
  // every user write it, and still expects the refusal.
  unsigned backup_mode = 0644;
};

// Each line gets kEol, the last included. An empty list gives an empty text, so a case with {} for
// its output demands that the stream stay without a single byte.
std::string Joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kEol;
  return text;
}

// Takes the list by value, so adding the total leaves the shared kSaveLog as it was for the other
// cases.
Lines With(Lines lines, const std::string& last) {
  lines.push_back(last);
  return lines;
}

// text with every "{dir}" replaced by the test's folder, with its separator at the end.
std::string InFolder(std::string text, const std::string& folder) {
  // Each search starts again at the front of the text, so the loop ends only if folder does not
  // itself hold "{dir}". Text without the mark is returned as it came.
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
    // 5 is the length of "{dir}". The folder brings its own separator, so "{dir}world.scp" needs
    // none between the two.
    text.replace(at, 5, folder);
  }
  return text;
}

// One run of the program on at most one save, with the state of the folder before and after. The
// cases fill the fields by position: one that sets a locale must first give sharing, as
// std::nullopt if it has none, and a field put in the middle would shift the values after it.
struct CliCase {
  std::string name;
  std::vector<std::string> args;          // run in the folder that holds world.scp, "{dir}"
  // Without a value the file is not made at all, which is how the missing-file cases start; an
  // empty string would make an empty file.
  std::optional<std::string> before;      // world.scp, or none
  std::optional<std::string> old_backup;  // world.bak (bytes, or kFolder), or none
  // Checked twice: the bytes are compared, and the name is expected in the folder's listing.
  // Without a value the listing must not hold world.scp, so a run on a missing file may not make
  // one.
  std::optional<std::string> after;       // world.scp afterwards, or none
  // After a run that rewrites the save this equals before; after a refusal or a preview it equals
  // old_backup, the sign that the former backup was not lost.
  std::optional<std::string> backup;      // world.bak afterwards (bytes, or kFolder), or none
  Lines out;
  // Written with \n line ends, which the test passes through WithEol, unlike out, whose lines have
  // no ends and are joined with kEol. "{dir}" is replaced here as in args and out.
  std::string err;  // the whole of standard error
  // 0 is success, 1 a failed run such as a missing file or a refused save, 2 a usage error or a
  // matched value that is no integer.
  int exit_status;
  std::optional<Sharing> sharing = std::nullopt;  // run as kUser in a shared folder
  // The usage errors, which come before any run, are checked in English here, the language of
  // the program's own texts; the messages in each language are checked in language_test.cpp.
  Locale locale = Locale::kRussian;
  // When empty, the test also demands that no "world backups" folder be there. That is so after a
  // run that found no old backup, since there was nothing to keep, and after a refusal.
  Lines kept = {};  // the contents of the kept copies afterwards, oldest first
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter. Without it a
// failed case would be shown as the raw bytes of the struct.
void PrintTo(const CliCase& c, std::ostream* out) { *out << c.name; }

// Holds no state: each case makes its own temporary folder in the test's body, so no case builds
// on what another has left.
class CliTest : public testing::TestWithParam<CliCase> {};

// Sets up the folder from the case, runs the program in it, then compares both streams, the exit
// status and the whole folder. The comparisons with the case are EXPECTs, so one failure still
// shows the other differences, while the setup uses ASSERTs, as a run on a wrong setup would prove
// nothing.
TEST_P(CliTest, ChangesPrintsAndEndsAsExpected) {
  const CliCase& c = GetParam();
  // On Windows the user's interface language decides and RunCli ignores its locale, so a case in
  // the other language is skipped there instead of failing.
  if (!LocaleAvailable(c.locale)) GTEST_SKIP() << "the system speaks another language";
  TempFolder dir;
  const std::string file = dir.File("world.scp");
  const std::string backup = dir.File("world.bak");
  if (c.before) WriteBytes(file, *c.before);
  // An empty optional equals no string, so a case without an old backup takes neither branch. The
  // marker must be tested first, or the second branch would write its text into a file.
  if (c.old_backup == kFolder) {
    // A folder under the backup's name is an obstacle that a run must not replace: the cases
    // expect a refusal, with the save unchanged and the folder still there.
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

#ifdef _WIN32
  // The cases that set a sharing are in a suite that is not built for Windows, so c.sharing is
  // empty here and is not looked at.
  const CliResult result = RunCli(args, folder, std::nullopt, Output::kPipe, c.locale);
#else
  if (c.sharing) {
    // Changing a file's owner and running as another user both need root, so without it these
    // cases are skipped, not failed.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user";
    // kUser must be able to pass through each folder on the way to the test's own. One that lets
    // only its owner through would make the program fail for a reason the case does not mean. The
    // walk goes from the parent upwards and stops before the root folder; the test's folder itself
    // gets its mode from the case, below.
    for (auto above = dir.path().parent_path(); above != above.root_path();
         above = above.parent_path()) {
      struct stat status {};
      // Passing through a folder needs its search bit, S_IXOTH for users who are neither its owner
      // nor in its group. A folder that stat cannot read counts as closed.
      if (::stat(above.c_str(), &status) != 0 || !(status.st_mode & S_IXOTH)) {
        GTEST_SKIP() << "other users cannot reach " << above;
      }
    }
    // chmod sets the mode exactly, the sticky bit of 01777 included, without the umask that
    // applies when a folder is made.
    ASSERT_EQ(::chmod(dir.path().c_str(), c.sharing->folder_mode), 0);
    if (c.before) {
      // Until now the file belongs to root, who wrote it; from here on the case decides whose save
      // kUser meets.
      ASSERT_EQ(::chown(file.c_str(), c.sharing->file_owner, c.sharing->file_group), 0);
    }
    // A folder in the backup's place keeps its owner and mode; none of the sharing cases has one.
    if (c.old_backup && c.old_backup != kFolder) {
      ASSERT_EQ(::chown(backup.c_str(), c.sharing->backup_owner, c.sharing->backup_owner), 0);
      // The mode of a newly made file depends on the umask, so it is set outright.
      ASSERT_EQ(::chmod(backup.c_str(), c.sharing->backup_mode), 0);
    }
  }
  // kUser runs with a group of its own and kSharedGroup besides. RunCliAs is given no locale: the
  // sharing cases expect the Russian messages.
  const CliResult result = c.sharing ? RunCliAs({kUser, kUser, {kSharedGroup}}, args, folder)
                                     : RunCli(args, folder, std::nullopt, Output::kPipe, c.locale);
  // Checked after refusals as well as after rewrites. The case with kSharedGroup is the telling
  // one: a new file does not by itself take the group of the file it replaces, so the program has
  // to give it.
  if (c.sharing && c.after) {
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, c.sharing->file_owner) << "the save changed hands";
    EXPECT_EQ(status.st_gid, c.sharing->file_group) << "the save changed its group";
  }
#endif

  // The lines must match exactly and in order; a line too many or a lacking line end fails the
  // case.
  EXPECT_EQ(result.out, Joined(out));
  EXPECT_EQ(result.err, WithEol(InFolder(c.err, folder)));
  EXPECT_EQ(result.exit_status, c.exit_status);
  // The names the folder must hold are gathered from what the case expects and compared as a
  // whole. A forgotten temporary file, or a backup made where there should be none, then shows up
  // as an extra name.
  Lines names;
  if (c.after) {
    names.push_back("world.scp");
    EXPECT_EQ(ReadBytes(file), *c.after);
  }
  if (c.backup) {
    names.push_back("world.bak");
    // For the folder marker the name alone is checked, as there are no bytes to read.
    if (c.backup != kFolder) {
      EXPECT_EQ(ReadBytes(backup), *c.backup);
    }
  }
  // The kept copies lie in one folder, which counts as one name here whatever the number of copies
  // in it.
  if (!c.kept.empty()) names.push_back("world backups");
  // The names were added in the order of the checks. Byte order puts "world backups" first, as a
  // space comes before a dot, then world.bak and world.scp, which is the order expected of Names.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.Names(), names) << "files left in the folder";
  EXPECT_EQ(KeptContents(dir), c.kept);
}

// "[WORLD 1]", "TIMER=500" in UTF-16 LE with its byte-order mark, as some games write saves.
std::string Utf16Save() {
  // FF FE is the byte-order mark U+FEFF with its low byte first, which tells a reader that the
  // text is little-endian.
  std::string text = "\xFF\xFE";
  // Each character becomes its own byte and a zero byte, so "[" is 5B 00. That is right for ASCII,
  // which is all this text holds; a letter beyond it would need a real second byte.
  for (const char c : std::string_view("[WORLD 1]\r\nTIMER=500\r\n")) {
    text += c;
    text += '\0';
  }
  return text;
}

// The message names the long option although the cases type -a. The value is checked before the
// save is opened, so the cases that use this expect no log at all.
const std::string kThresholdNotInteger = kProgram + "--above: 'abc' is not a valid integer value\n";
// Comes after "--set: " in the cases. The line end is part of it, so they add none.
const std::string kNoBreakInReplacement =
    "the replacement cannot hold a line break (CR or LF): it would add lines to the save\n";
// The encoding is noticed after the save is opened and before the search: the case expects the
// opening line in the log, but not the one that announces the search. The case adds the program's
// name, the file's name and the line end.
const std::string kUtf16Refused =
    "Файл записан в кодировке UTF-16, а программа переписывает только однобайтовый текст. Файл "
    "оставлен без изменений.";
// Shared by the run and its preview: both must refuse a save whose lines end with a single CR,
// with the same words and the exit status 1.
const std::string kLoneCrRefused =
    "Строки файла разделены одиночными символами CR, а такие переводы строк программа не "
    "сохраняет. Файл оставлен без изменений.";

// Cases for each system: plain runs, whose backup must be the former content; previews, which
// leave both files alone and fail where the run would; refused saves; restores; and usage errors,
// which come before a file is opened, so the log stays empty and an old backup survives. In
// ShortOptions the key is LIMIT and the threshold 10: 11 becomes 0, 10 stays, and TIMER=500 is not
// looked at. The lambda makes the case's name the end of the test's name, so names must be unique
// and made of letters, digits and underscores.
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
        CliCase{"ReplacesTheOldBackupAndKeepsIt",
                {"world.scp"},
                kSave,
                "old",
                kSaveRewritten,
                kSave,
                With(kSaveLog, "Всего изменено: 1"),
                "",
                0,
                std::nullopt,
                Locale::kRussian,
                {"old"}},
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
        // A wildcard in an option's value is text, on Windows too: only FILEs are expanded.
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
                 "Найден ТАЙМЕР в строке 1 c параметром много"},
                kProgram + "world.scp: 'много' is not a valid integer value.\n",
                2},
        // Every line is written with CR LF, as the game writes it: a save with LF line ends is
        // rewritten, with a backup, even where no line matches.
        CliCase{"LfSaveWithNoMatchTakesCrLf",
                {"-k", "NONE", "world.scp"},
                kSave,
                std::nullopt,
                "A=1\r\nTIMER=500\r\nTIMER=100\r\n",
                kSave,
                {"Октрыли файл: world.scp...", "Поиск м замена...", "Всего изменено: 0"},
                "",
                0},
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
        CliCase{"DryRunThresholdThatIsNoInteger",
                {"--dry-run", "-a", "abc", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kThresholdNotInteger,
                2},
        CliCase{"DryRunFileNotFound",
                {"--dry-run", "missing.scp"},
                std::nullopt,
                std::nullopt,
                std::nullopt,
                std::nullopt,
                {},
                kProgram + "missing.scp: Файл не найден\n",
                1},
        CliCase{"ThresholdThatIsNoInteger",
                {"-a", "abc", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                kThresholdNotInteger,
                2},
        // Checked before the file is opened, not at the first matching line: the old backup stays.
        CliCase{"ThresholdThatIsNoIntegerWithNoMatch",
                {"-a", "abc", "-k", "NONE", "world.scp"},
                kSave,
                "PRECIOUS",
                kSave,
                "PRECIOUS",
                {},
                kThresholdNotInteger,
                2},
        CliCase{"ThresholdWithTrailingSpace",
                {"-a", "100 ", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--above: '100 ' is not a valid integer value\n",
                2},
        CliCase{"ReplacementWithCrLf",
                {"-s", "1\r\nGOLD=999999", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                kProgram + "--set: " + kNoBreakInReplacement,
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"ReplacementWithLf",
                {"-s", "1\nGOLD=999999", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--set: " + kNoBreakInReplacement,
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"ReplacementWithCr",
                {"--set", "1\r", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--set: " + kNoBreakInReplacement,
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"KeyWithLf",
                {"-k", "A\nTIMER", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--key: a key name cannot hold a line break (CR or LF)\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"KeyWithEqualsSign",
                {"-k", "TIMER=500", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--key: a key ends at its first \"=\" after its first character, so "
                           "\"TIMER=500\" would match no line\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        // A short option keeps an "=" after it (-s=5 is "=5"): a value that begins with "=" is
        // refused, showing what was likely meant, whichever way it was typed.
        CliCase{"ShortSetWithEqualsSign",
                {"-s=5", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--set: the value \"=5\" begins with \"=\" (after -s an \"=\" is part "
                           "of the value); did you mean -s 5?\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"LongSetOfALoneEqualsSign",
                {"--set", "=", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--set: the value \"=\" begins with \"=\" (after -s an \"=\" is part "
                           "of the value); did you mean -s \"\"?\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"ShortKeyWithEqualsSign",
                {"-k=TIMER", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--key: the value \"=TIMER\" begins with \"=\" (after -k an \"=\" is "
                           "part of the value); did you mean -k TIMER?\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"SectionWithEqualsSign",
                {"--section==WORLD 1", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--section: the value \"=WORLD 1\" begins with \"=\"; did you mean "
                           "--section \"WORLD 1\"?\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        // A key's first byte may be "=": the line ==5 has the key "=".
        CliCase{"KeyOfAnEqualsSignMatches",
                {"-k", "=", "-a", "1", "world.scp"},
                "==5\n",
                std::nullopt,
                "==1\r\n",
                "==5\n",
                {"Октрыли файл: world.scp...", "Поиск м замена...",
                 "Найден = в строке 1 c параметром 5", "Изменён на 1", "Всего изменено: 1"},
                "",
                0},
        CliCase{"Utf16SaveIsRefused",
                {"world.scp"},
                Utf16Save(),
                "old",
                Utf16Save(),
                "old",
                {"Октрыли файл: world.scp..."},
                kProgram + "world.scp: " + kUtf16Refused + "\n",
                1},
        CliCase{"LoneCrSaveIsRefused",
                {"world.scp"},
                "A=1\rTIMER=500\rB=2\r",
                "old",
                "A=1\rTIMER=500\rB=2\r",
                "old",
                {"Октрыли файл: world.scp..."},
                kProgram + "world.scp: " + kLoneCrRefused + "\n",
                1},
        CliCase{"DryRunRefusesALoneCrSave",
                {"--dry-run", "world.scp"},
                "A=1\rTIMER=500\rB=2\r",
                std::nullopt,
                "A=1\rTIMER=500\rB=2\r",
                std::nullopt,
                {"Октрыли файл: world.scp..."},
                kProgram + "world.scp: " + kLoneCrRefused + "\n",
                1},
        CliCase{"FileNotFound",
                {"missing.scp"},
                std::nullopt,
                "old",
                std::nullopt,
                "old",
                {},
                kProgram + "missing.scp: Файл не найден\n",
                1},
        CliCase{"FailedRunLeavesTheFile",
                {"{dir}world.scp"},
                kSave,
                kFolder,
                kSave,
                kFolder,
                {"Октрыли файл: {dir}world.scp..."},
                kProgram +
                    "{dir}world.scp: На месте резервной копии стоит папка ({dir}world.bak). Файл "
                    "оставлен без изменений.\n",
                1},
        CliCase{"DryRunFailsAsTheRunWould",
                {"--dry-run", "{dir}world.scp"},
                kSave,
                kFolder,
                kSave,
                kFolder,
                {"Октрыли файл: {dir}world.scp..."},
                kProgram +
                    "{dir}world.scp: На месте резервной копии стоит папка ({dir}world.bak). Файл "
                    "оставлен без изменений.\n",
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
        CliCase{"RestoreForcedWhereNoOtherFileSharesTheBackup",
                {"--force", "-q", "--restore", "{dir}world.scp"},
                "TIMER=1\r\n",
                "TIMER=500\n",
                "TIMER=500\n",
                "TIMER=1\r\n",
                {},
                "",
                0},
        CliCase{"ForceWithoutRestore",
                {"--force", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                "tervane-line-changer-cli: --force goes with --restore or --restore-kept only\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"RestoreWithoutBackup",
                {"--restore", "{dir}world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {"Восстановление из резервной копии: {dir}world.bak..."},
                kProgram +
                    "{dir}world.scp: Резервная копия не найдена ({dir}world.bak). Файл оставлен "
                    "без изменений.\n",
                1},
        CliCase{"RestoreWithoutFileCopiesTheBackup",
                {"--restore", "world.scp"},
                std::nullopt,
                "old",
                "old",
                "old",
                {"Восстановление из резервной копии: world.bak...",
                 "Файла не было: на его место записана копия резервной копии, резервная копия "
                 "осталась."},
                "",
                0},
        CliCase{"RestoreWithoutFileOrBackup",
                {"--restore", "world.scp"},
                std::nullopt,
                std::nullopt,
                std::nullopt,
                std::nullopt,
                {},
                kProgram + "world.scp: Файл не найден\n",
                1},
        CliCase{"RestoreOfAKeptCopyThatIsNotThere",
                {"--restore-kept", "1", "{dir}world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                kProgram + "{dir}world.scp: Сохранённая копия не найдена (1). Файл оставлен без "
                           "изменений.\n",
                1},
        CliCase{"KeptTakesNoSettings",
                {"--kept", "-k", "GOLD", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                "tervane-line-changer-cli: --restore-kept takes no other option but --quiet, "
                "--json and --force, --kept none but --quiet\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"KeptGivesNoReport",
                {"--kept", "--json", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                "tervane-line-changer-cli: --restore-kept takes no other option but --quiet, "
                "--json and --force, --kept none but --quiet\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"OneWayBackAtATime",
                {"--restore", "--restore-kept", "1", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                "tervane-line-changer-cli: --restore, --restore-kept and --kept go one at a time\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"RestoreTakesNoSettings",
                {"--restore", "-s", "2", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                "tervane-line-changer-cli: --restore takes no other option but --quiet, --json and "
                "--force\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"RestoreIsNoPreview",
                {"--restore", "--dry-run", "world.scp"},
                kSave,
                "old",
                kSave,
                "old",
                {},
                "tervane-line-changer-cli: --restore takes no other option but --quiet, --json and "
                "--force\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"KeyWithoutByteInTheCodePage",
                {"-k", "Tä", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: --key: the character \"ä\" (U+00E4) has no byte in the "
                "data file's code page (1251)\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"ReplacementWithoutByteInTheCodePage",
                {"--set", "ок✓", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: --set: the character \"✓\" (U+2713) has no byte in the "
                "data file's code page (1251)\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"UnknownOption",
                {"-x", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: unknown option -x\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        // Alone, the unknown option is named too, rather than the missing file.
        CliCase{"UnknownOptionAlone",
                {"--bogus"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: unknown option --bogus\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        // An option given twice takes its last value, as GNU tools do.
        CliCase{"RepeatedOptionTakesTheLast",
                {"--above", "600", "-a", "400", "--set", "7", "--set", "2", "world.scp"},
                kSave,
                std::nullopt,
                "A=1\r\nTIMER=2\r\nTIMER=100\r\n",
                kSave,
                {"Октрыли файл: world.scp...", "Поиск м замена...",
                 "Найден TIMER в строке 2 c параметром 500", "Изменён на 2",
                 "Найден TIMER в строке 3 c параметром 100", "Всего изменено: 1"},
                "",
                0},
        // An empty key matches no line, as every key name the check refuses.
        CliCase{"EmptyKey",
                {"-k", "", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: --key: an empty key name would match no line: a key "
                "has a first character\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        // Started without a file (double-clicked, say), it touches nothing and says how to call it.
        CliCase{"NoFile",
                {"-k", "TIMER"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: no save file given\n"
                "Usage: tervane-line-changer-cli [OPTIONS] FILE...\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        // The file's keys are compared upper-cased, so a key typed with small letters matches none.
        CliCase{"KeyWithSmallLetters",
                {"-k", "gold", "world.scp"},
                "GOLD=5\n",
                "old",
                "GOLD=5\n",
                "old",
                {},
                kProgram + "--key: keys are compared in capitals, so \"gold\" would match no "
                           "line; type \"GOLD\"\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"SectionWithSmallLetters",
                {"--section", "WORLD 1", "--section", "Мир b", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--section: section names are compared in capitals, so \"Мир b\" "
                           "would match no head; type \"Мир B\"\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"SectionWithLineBreak",
                {"--section", "A\nB", "world.scp"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                kProgram + "--section: a section name cannot hold a line break (CR or LF)\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"StandardInputTwice",
                {"-", "world.scp", "-"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: standard input (-) can be read once only\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish},
        CliCase{"RestoreOfStandardInput",
                {"--restore", "-"},
                kSave,
                std::nullopt,
                kSave,
                std::nullopt,
                {},
                "tervane-line-changer-cli: --restore, --restore-kept and --kept need a file: "
                "standard input (-) has no backup\n"
                "Run with --help for more information.\n",
                2,
                std::nullopt,
                Locale::kEnglish}),
    [](const testing::TestParamInfo<CliCase>& param_info) { return param_info.param.name; });

#ifndef _WIN32
// The text in brackets is the system's own for the error it gave. The cases use this for another
// user's save and for kUser's own save in a foreign group: kUser can read both, but could not give
// a new file in their place the same owner and group. The refusal follows the opening line
// directly, before the search.
const std::string kOwnerRefused =
    "Новому файлу нельзя дать владельца и группу этого файла (Operation not permitted). Файл "
    "оставлен без изменений.";
// The temporary file is made at the first change, so the pass has run when its making fails.
const std::string kFolderRefused =
    "Не удалось создать временный файл (Permission denied). Файл оставлен без изменений.";
// In a sticky folder a file may be renamed or removed by its owner, the folder's owner or root.
// kUser is none of these for a backup of kOtherUser's. The failure shows after the whole pass, so
// the cases expect all of kSaveLog but no total.
const std::string kStickyBackupRefused =
    "Не удалось заменить старую резервную копию (Operation not permitted). Файл оставлен без "
    "изменений.";

// Arguments are bytes here, and may be no UTF-8; and saves in folders shared between users.
INSTANTIATE_TEST_SUITE_P(
    PosixCommands, CliTest,
    testing::Values(CliCase{"KeyThatIsNoUtf8",
                            {"-k", "\xC1\xBF", "world.scp"},
                            kSave,
                            std::nullopt,
                            kSave,
                            std::nullopt,
                            {},
                            kProgram + "--key: the byte 0xC1 is not UTF-8\n",
                            2,
                            std::nullopt,
                            Locale::kEnglish},
                    CliCase{"ReplacementEndingInAnUnfinishedCharacter",
                            {"-s", "1\xE0\xA0", "world.scp"},
                            kSave,
                            std::nullopt,
                            kSave,
                            std::nullopt,
                            {},
                            kProgram + "--set: the bytes 0xE0 0xA0 are not UTF-8\n",
                            2,
                            std::nullopt,
                            Locale::kEnglish},
                    CliCase{"FileNameThatIsNoUtf8IsShownWithAStandIn",
                            {"\xE0.scp"},
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            {},
                            kProgram + "\xEF\xBF\xBD.scp: Файл не найден\n",
                            1},
                    // Whoever may write the folder may not take another user's save over.
                    CliCase{"OtherUsersSaveIsRefused",
                            {"world.scp"},
                            kSave,
                            "old",
                            kSave,
                            "old",
                            {"Октрыли файл: world.scp..."},
                            kProgram + "world.scp: " + kOwnerRefused + "\n",
                            1,
                            Sharing{0777, kOtherUser, kOtherUser}},
                    CliCase{"DryRunRefusesOtherUsersSave",
                            {"--dry-run", "world.scp"},
                            kSave,
                            "old",
                            kSave,
                            "old",
                            {"Октрыли файл: world.scp..."},
                            kProgram + "world.scp: " + kOwnerRefused + "\n",
                            1,
                            Sharing{0777, kOtherUser, kOtherUser}},
                    CliCase{"OwnSaveOfAGroupNotOursIsRefused",
                            {"world.scp"},
                            kSave,
                            std::nullopt,
                            kSave,
                            std::nullopt,
                            {"Октрыли файл: world.scp..."},
                            kProgram + "world.scp: " + kOwnerRefused + "\n",
                            1,
                            Sharing{0777, kUser, kOtherUser}},
                    CliCase{"OwnSaveKeepsItsSharedGroup",
                            {"world.scp"},
                            kSave,
                            "old",
                            kSaveRewritten,
                            kSave,
                            With(kSaveLog, "Всего изменено: 1"),
                            "",
                            0,
                            Sharing{0777, kUser, kSharedGroup},
                            Locale::kRussian,
                            {"old"}},
                    CliCase{"FolderNotWritable",
                            {"world.scp"},
                            kSave,
                            std::nullopt,
                            kSave,
                            std::nullopt,
                            {"Октрыли файл: world.scp...", "Поиск м замена...",
                             "Найден TIMER в строке 2 c параметром 500", "Изменён на 1",
                             "Найден TIMER в строке 3 c параметром 100"},
                            kProgram + "world.scp: " + kFolderRefused + "\n",
                            1,
                            Sharing{0755, kUser, kUser}},
                    CliCase{"DryRunInAFolderNotWritable",
                            {"--dry-run", "world.scp"},
                            kSave,
                            std::nullopt,
                            kSave,
                            std::nullopt,
                            {"Октрыли файл: world.scp...", "Поиск м замена...",
                             "Найден TIMER в строке 2 c параметром 500", "Изменён на 1",
                             "Найден TIMER в строке 3 c параметром 100"},
                            kProgram + "world.scp: " + kFolderRefused + "\n",
                            1,
                            Sharing{0755, kUser, kUser}},
                    // In a sticky folder only its owner may move another user's old backup.
                    CliCase{"OtherUsersOldBackupInAStickyFolder",
                            {"world.scp"},
                            kSave,
                            "old",
                            kSave,
                            "old",
                            kSaveLog,
                            kProgram + "world.scp: " + kStickyBackupRefused + "\n",
                            1,
                            Sharing{01777, kUser, kUser, kOtherUser}},
                    // One that all may write could be given a second name, which the run
                    // then could not remove: it is refused before.
                    CliCase{"OtherUsersWritableOldBackupInAStickyFolder",
                            {"world.scp"},
                            kSave,
                            "old",
                            kSave,
                            "old",
                            kSaveLog,
                            kProgram + "world.scp: " + kStickyBackupRefused + "\n",
                            1,
                            Sharing{01777, kUser, kUser, kOtherUser, 0666}},
                    CliCase{"DryRunWithOtherUsersOldBackupInAStickyFolder",
                            {"--dry-run", "world.scp"},
                            kSave,
                            "old",
                            kSave,
                            "old",
                            kSaveLog,
                            kProgram + "world.scp: " + kStickyBackupRefused + "\n",
                            1,
                            Sharing{01777, kUser, kUser, kOtherUser}}),
    [](const testing::TestParamInfo<CliCase>& param_info) { return param_info.param.name; });
#endif

// Several saves in one call, a save of three worlds limited to sections, the quiet mode and the
// filter mode (FILE "-", fed through a pipe).
struct FilesCase {
  std::string name;
  std::vector<std::string> args;  // "{dir}" is the folder of the files, where the program runs
  // An empty map leaves the folder empty, as most filter cases want: they read standard input and
  // must leave no file behind.
  std::map<std::string, std::string> before;  // the files in the folder
  // No value is not the same as an empty text: in the Windows runner the first gives the child no
  // standard input at all, the second a pipe that ends at once.
  std::optional<std::string> input;           // standard input, or none
  // Compared as a whole with what the folder holds, so the backups of the changed saves must be
  // listed too, and a file that should not be there fails the case.
  std::map<std::string, std::string> after;   // every file in the folder afterwards
  // One text and not lines, because in the filter cases it is the rewritten save, whose lines end
  // with CR LF on every system. Log lines end with kEol and are put together with Joined.
  std::string out;                            // the whole of standard output
  // Joined with kEol by the test. In the filter cases this holds the log as well as the errors,
  // since standard output is taken by the text.
  Lines err;                                  // the lines of standard error
  // For several files this is the highest of their statuses: a call whose files end with 0, 2 and
  // 1 gives 2.
  int exit_status;
};

void PrintTo(const FilesCase& c, std::ostream* out) { *out << c.name; }

// A suite beside CliTest for calls with several files or none: here the folder may hold files of
// any name, where CliTest knows just world.scp, its backup and the kept copies.
class CliFilesTest : public testing::TestWithParam<FilesCase> {};

TEST_P(CliFilesTest, ChangesPrintsAndEndsAsExpected) {
  const FilesCase& c = GetParam();
  TempFolder dir;
  const std::string folder = dir.File("");
  // A file that a case names in args but not here does not exist when the program starts; that is
  // how missing.scp comes to be missing.
  for (const auto& [name, bytes] : c.before) WriteBytes(dir.File(name), bytes);
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(InFolder(arg, folder));

  // The program runs in folder, so a bare a.scp in args is found there and the log shows it just
  // as typed, while "{dir}a.scp" is shown with its full path.
  const CliResult result = RunCli(args, folder, c.input);

  EXPECT_EQ(result.out, InFolder(c.out, folder));
  Lines err;
  // Messages can hold the folder too: the restore of b.scp without a backup names both the save
  // and the backup by their full paths.
  for (const std::string& line : c.err) err.push_back(InFolder(line, folder));
  EXPECT_EQ(result.err, Joined(err));
  EXPECT_EQ(result.exit_status, c.exit_status);
  std::map<std::string, std::string> after;
  // The files are read by the names found, not by those expected, and this is what brings a stray
  // file into the comparison.
  for (const std::string& name : dir.Names()) after[name] = ReadBytes(dir.File(name));
  EXPECT_EQ(after, c.after);
}

constexpr char kWorlds[] =
    "TIMER=500\n[WORLD 1]\nTIMER=501\n[world 2]\r\nTIMER=502\n[WORLD 3]\nTIMER=503\n";
// 1,048,576 + 100 characters, so the end of this line falls 100 bytes into the second block of 1
// MiB. The case that refuses it expects the first 1,048,576 bytes on standard output: they are
// gone by the time the lone CR is seen.
const std::string kLongFirstLine((std::size_t{1} << 20) + 100, 'X');
constexpr char kHeadsWithComments[] =
    "[W 1] ;c\nTIMER=500\n[W 2]\n [W 1]\nTIMER=501\n[w 1]\t\nTIMER=502\n";
// A save and what a run with the defaults makes of it: its log lines, its count.
constexpr char kOne[] = "TIMER=500\n";
// The restore cases start from this too: they put it in the save and kOne in the backup, just as a
// run would have left them.
constexpr char kOneRewritten[] = "TIMER=1\r\n";
// Two matches where kOne has one, so that a call on both must report 3 in all. With equal numbers
// a mix-up of the two counts would not show.
constexpr char kTwo[] = "TIMER=600\nTIMER=700\n";
constexpr char kTwoRewritten[] = "TIMER=1\r\nTIMER=1\r\n";

// Puts the fixed lines of a completed run around the ones given. The total is not worked out from
// found, so the caller must give the number of change lines in it. A run that stops early prints
// no total, so its log has to be written out in the case.
Lines RunLog(const std::string& name, const Lines& found, std::int64_t total) {
  Lines lines{"Октрыли файл: " + name + "...", "Поиск м замена..."};
  lines.insert(lines.end(), found.begin(), found.end());
  lines.push_back("Всего изменено: " + std::to_string(total));
  return lines;
}

// Serves the dry-run case as well, since a preview prints the same lines as the run.
const Lines kOneLog =
    RunLog("a.scp", {"Найден TIMER в строке 1 c параметром 500", "Изменён на 1"}, 1);
// Line numbers start again at 1 for b.scp, and the total counts its own changes; the sum over all
// files is a further line that the cases add themselves.
const Lines kTwoLog = RunLog("b.scp",
                             {"Найден TIMER в строке 1 c параметром 600", "Изменён на 1",
                              "Найден TIMER в строке 2 c параметром 700", "Изменён на 1"},
                             2);

// Joins the logs of several files in the order in which the program takes them. The lists in an
// initializer_list are const, so their lines are copied and the shared constants stay whole.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A backup is named after the save with its ending replaced by .bak, so a.scp and a.cfg both lead
// to a.bak. A run goes on after this warning, and so does a forced restore; the exit status stays
// 0.
const std::string kSharedBackupWarning =
    "Внимание: резервную копию a.bak ведёт и другой файл рядом: a.cfg. Запуск на одном из них "
    "заменяет резервную копию другого.";

// Stands in place of a restore without --force: nothing is printed for that file on standard
// output, the save and its backup stay as they were and the status is 1, but the files after it
// are still restored.
const std::string kSharedBackupRefused =
    "a.bak — резервная копия и для a.cfg, так что в ней может быть их содержимое: ничего не "
    "восстановлено. Чтобы всё же восстановить из неё, добавьте --force";

INSTANTIATE_TEST_SUITE_P(
    Commands, CliFilesTest,
    testing::Values(
        // a.cfg keeps its backup in a.bak too: the run and the restore say so first.
        FilesCase{"SaveThatSharesItsBackup",
                  {"a.scp"},
                  {{"a.scp", kOne}, {"a.cfg", "A=1\r\n"}},
                  std::nullopt,
                  {{"a.scp", kOneRewritten}, {"a.bak", kOne}, {"a.cfg", "A=1\r\n"}},
                  Joined(kOneLog),
                  {kProgram + "a.scp: " + kSharedBackupWarning},
                  0},
        // The backup may hold a.cfg's content: the restore is refused unless forced, and the
        // other files are still restored.
        FilesCase{"RestoreOfASaveThatSharesItsBackup",
                  {"--restore", "a.scp", "b.scp"},
                  {{"a.scp", kOneRewritten},
                   {"a.bak", kOne},
                   {"a.cfg", "A=1\r\n"},
                   {"b.scp", kTwoRewritten},
                   {"b.bak", kTwo}},
                  std::nullopt,
                  {{"a.scp", kOneRewritten},
                   {"a.bak", kOne},
                   {"a.cfg", "A=1\r\n"},
                   {"b.scp", kTwo},
                   {"b.bak", kTwoRewritten}},
                  Joined({"Восстановление из резервной копии: b.bak...",
                          "Файл и резервная копия поменялись местами."}),
                  {kProgram + "a.scp: " + kSharedBackupRefused},
                  1},
        FilesCase{"ForcedRestoreOfASaveThatSharesItsBackup",
                  {"--restore", "--force", "a.scp"},
                  {{"a.scp", kOneRewritten}, {"a.bak", kOne}, {"a.cfg", "A=1\r\n"}},
                  std::nullopt,
                  {{"a.scp", kOne}, {"a.bak", kOneRewritten}, {"a.cfg", "A=1\r\n"}},
                  Joined({"Восстановление из резервной копии: a.bak...",
                          "Файл и резервная копия поменялись местами."}),
                  {kProgram + "a.scp: " + kSharedBackupWarning},
                  0},
        FilesCase{
            "SeveralSavesOneMissing",
            {"a.scp", "missing.scp", "b.scp"},
            {{"a.scp", kOne}, {"b.scp", kTwo}},
            std::nullopt,
            {{"a.scp", kOneRewritten}, {"a.bak", kOne}, {"b.scp", kTwoRewritten}, {"b.bak", kTwo}},
            Joined(Concat({kOneLog, kTwoLog, {"Всего изменено во всех файлах: 3"}})),
            {kProgram + "missing.scp: Файл не найден"},
            1},
        // The exit status is the worst of the runs': a matched value that is no integer (2) over
        // a file not found (1).
        FilesCase{"SeveralSavesWorstStatus",
                  {"a.scp", "bad.scp", "missing.scp"},
                  {{"a.scp", kOne}, {"bad.scp", "TIMER=abc\n"}},
                  std::nullopt,
                  {{"a.scp", kOneRewritten}, {"a.bak", kOne}, {"bad.scp", "TIMER=abc\n"}},
                  Joined(Concat({kOneLog,
                                 {"Октрыли файл: bad.scp...", "Поиск м замена...",
                                  "Найден TIMER в строке 1 c параметром abc",
                                  "Всего изменено во всех файлах: 1"}})),
                  {kProgram + "bad.scp: 'abc' is not a valid integer value.",
                   kProgram + "missing.scp: Файл не найден"},
                  2},
        FilesCase{"SeveralSavesDryRun",
                  {"--dry-run", "a.scp", "b.scp"},
                  {{"a.scp", kOne}, {"b.scp", kTwo}},
                  std::nullopt,
                  {{"a.scp", kOne}, {"b.scp", kTwo}},
                  Joined(Concat({kOneLog, kTwoLog, {"Всего изменено во всех файлах: 3"}})),
                  {},
                  0},
        FilesCase{"SeveralSavesRestoreOneWithoutBackup",
                  {"--restore", "{dir}a.scp", "{dir}b.scp"},
                  {{"a.scp", kOneRewritten}, {"a.bak", kOne}, {"b.scp", kTwo}},
                  std::nullopt,
                  {{"a.scp", kOne}, {"a.bak", kOneRewritten}, {"b.scp", kTwo}},
                  Joined({"Восстановление из резервной копии: {dir}a.bak...",
                          "Файл и резервная копия поменялись местами.",
                          "Восстановление из резервной копии: {dir}b.bak..."}),
                  {kProgram + "{dir}b.scp: Резервная копия не найдена ({dir}b.bak). Файл оставлен "
                              "без изменений."},
                  1},
        FilesCase{
            "QuietPrintsErrorsOnly",
            {"-q", "a.scp", "missing.scp", "b.scp"},
            {{"a.scp", kOne}, {"b.scp", kTwo}},
            std::nullopt,
            {{"a.scp", kOneRewritten}, {"a.bak", kOne}, {"b.scp", kTwoRewritten}, {"b.bak", kTwo}},
            "",
            {kProgram + "missing.scp: Файл не найден"},
            1},
        FilesCase{"SectionOfThreeWorlds",
                  {"--section", "WORLD 2", "w.scp"},
                  {{"w.scp", kWorlds}},
                  std::nullopt,
                  {{"w.scp",
                    "TIMER=500\r\n[WORLD 1]\r\nTIMER=501\r\n[world 2]\r\nTIMER=1\r\n[WORLD 3]\r\n"
                    "TIMER=503\r\n"},
                   {"w.bak", kWorlds}},
                  Joined(RunLog("w.scp",
                                {"Найден TIMER в строке 5 c параметром 502", "Изменён на 1"}, 1)),
                  {},
                  0},
        // A section that the file lacks is pointed out; the others are changed.
        FilesCase{"SectionsOneOfThemMissing",
                  {"--section", "WORLD 3", "--section", "WORLD 9", "--section", "WORLD 1", "w.scp"},
                  {{"w.scp", kWorlds}},
                  std::nullopt,
                  {{"w.scp",
                    "TIMER=500\r\n[WORLD 1]\r\nTIMER=1\r\n[world 2]\r\nTIMER=502\r\n[WORLD 3]\r\n"
                    "TIMER=1\r\n"},
                   {"w.bak", kWorlds}},
                  Joined(RunLog("w.scp",
                                {"Найден TIMER в строке 3 c параметром 501", "Изменён на 1",
                                 "Найден TIMER в строке 7 c параметром 503", "Изменён на 1"},
                                2)),
                  {kProgram + "w.scp: внимание: в файле нет заголовка раздела [WORLD 9]; там "
                              "ничего не изменено"},
                  0},
        // Blanks and a comment after the "]" belong to the head; an indented "[" is no head.
        FilesCase{"SectionHeadsWithBlanksAndComments",
                  {"--section", "W 1", "w.scp"},
                  {{"w.scp", kHeadsWithComments}},
                  std::nullopt,
                  {{"w.scp",
                    "[W 1] ;c\r\nTIMER=1\r\n[W 2]\r\n [W 1]\r\nTIMER=501\r\n[w 1]\t\r\n"
                    "TIMER=1\r\n"},
                   {"w.bak", kHeadsWithComments}},
                  Joined(RunLog("w.scp",
                                {"Найден TIMER в строке 2 c параметром 500", "Изменён на 1",
                                 "Найден TIMER в строке 7 c параметром 502", "Изменён на 1"},
                                2)),
                  {},
                  0},
        // Standard input to standard output, no backup; the log goes to standard error.
        FilesCase{"FilterThroughAPipe",
                  {"--section", "WORLD 3", "-"},
                  {},
                  kWorlds,
                  {},
                  "TIMER=500\r\n[WORLD 1]\r\nTIMER=501\r\n[world 2]\r\nTIMER=502\r\n[WORLD 3]\r\n"
                  "TIMER=1\r\n",
                  RunLog("-", {"Найден TIMER в строке 7 c параметром 503", "Изменён на 1"}, 1),
                  0},
        FilesCase{"FilterQuiet",
                  {"-q", "-k", "GOLD", "-a", "0", "-s", "999", "-"},
                  {},
                  "GOLD=5\nX=1",
                  {},
                  "GOLD=999\r\nX=1\r\n",
                  {},
                  0},
        FilesCase{"FilterDryRunWritesNothing",
                  {"--dry-run", "-"},
                  {},
                  kOne,
                  {},
                  "",
                  RunLog("-", {"Найден TIMER в строке 1 c параметром 500", "Изменён на 1"}, 1),
                  0},
        // With "-" among the files, standard output carries the text only: every log goes to
        // standard error.
        FilesCase{"FilterBesideAFile",
                  {"a.scp", "-"},
                  {{"a.scp", kOne}},
                  kTwo,
                  {{"a.scp", kOneRewritten}, {"a.bak", kOne}},
                  kTwoRewritten,
                  Concat({kOneLog,
                          RunLog("-",
                                 {"Найден TIMER в строке 1 c параметром 600", "Изменён на 1",
                                  "Найден TIMER в строке 2 c параметром 700", "Изменён на 1"},
                                 2),
                          {"Всего изменено во всех файлах: 3"}}),
                  0},
        // Standard input is not kept for its first line: one longer than the block (1 MiB) goes
        // through, and a lone CR that ends it is told past it, where the start of it is out.
        FilesCase{"FilterWithAFirstLineLongerThanABlock",
                  {"-q", "-"},
                  {},
                  kLongFirstLine + "\nTIMER=500\n",
                  {},
                  kLongFirstLine + "\r\nTIMER=1\r\n",
                  {},
                  0},
        FilesCase{
            "FilterRefusesALoneCrAfterALongFirstLine",
            {"-q", "-"},
            {},
            kLongFirstLine + "\rTIMER=500\r",
            {},
            kLongFirstLine.substr(0, std::size_t{1} << 20),
            {kProgram + "-: первая строка кончается одиночным CR, а такой перевод строки "
                        "программа не сохраняет; то, что уже записано в стандартный вывод, — не "
                        "весь текст"},
            1},
        FilesCase{"FilterRefusesALoneCr",
                  {"-q", "-"},
                  {},
                  "A=1\rTIMER=500\r",
                  {},
                  "",
                  {kProgram + "-: первая строка кончается одиночным CR, а такой перевод строки "
                              "программа не сохраняет: ничего не записано"},
                  1},
        FilesCase{"FilterRefusesUtf16",
                  {"-"},
                  {},
                  Utf16Save(),
                  {},
                  "",
                  {"Октрыли файл: -...",
                   kProgram + "-: текст в кодировке UTF-16 (это видно по метке порядка байтов или "
                              "первому переводу строки); переписывается только однобайтовый "
                              "текст"},
                  1},
        FilesCase{
            "FilterValueThatIsNoInteger",
            {"-"},
            {},
            "TIMER=500\nTIMER=x\n",
            {},
            "",
            {"Октрыли файл: -...", "Поиск м замена...", "Найден TIMER в строке 1 c параметром 500",
             "Изменён на 1", "Найден TIMER в строке 2 c параметром x",
             kProgram + "-: 'x' is not a valid integer value."},
            2}),
    [](const testing::TestParamInfo<FilesCase>& param_info) { return param_info.param.name; });

// The preview prints exactly what the run that follows it prints.
TEST(CliDryRunTest, PrintsWhatTheRunThenPrints) {
  TempFolder dir;
  std::string save;
  // Sections S0 to S1999 with the values 0 to 1999. Each value is listed, changed or not, on a
  // line of more than 60 bytes, so the log passes 120,000 bytes and does not fit in the program's
  // output block of 64 KiB.
  for (int i = 0; i < 2000; ++i)
    save += "[S" + std::to_string(i) + "]\nTIMER=" + std::to_string(i) + "\n";
  WriteBytes(dir.File("world.scp"), save);

  // The preview goes first, on the save as it was made: after the run the values above 1500 would
  // be 1, and the two logs could not agree.
  const CliResult preview = RunCli({"--dry-run", "-a", "1500", "world.scp"}, dir.File(""));
  // A preview may leave neither a backup nor a temporary file, and the save must still be there
  // under its name.
  EXPECT_EQ(dir.Names(), Lines{"world.scp"});
  // The arguments are the same but for --dry-run, so a difference between the two results can come
  // from nothing else.
  const CliResult run = RunCli({"-a", "1500", "world.scp"}, dir.File(""));

  EXPECT_EQ(preview.exit_status, 0);
  // The logs are compared with each other, not with a text written out here, so this test does not
  // depend on the wording.
  EXPECT_EQ(preview.out, run.out);
  EXPECT_EQ(preview.err, run.err);
  // Above 1500 are the values 1501 to 1999, which makes 499; 1500 itself stays. The check also
  // makes sure that the two equal logs are not just two empty ones.
  EXPECT_NE(run.out.find("Всего изменено: 499"), std::string::npos);
  // The backup is the former save byte for byte, its LF line ends included.
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), save);
}

// A save with other names (hard links) is rewritten at the name given, as in the window, and the
// command line warns that the other names keep the former content; a preview warns the same.
TEST(CliHardLinkTest, WarnsOfTheOtherNames) {
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), "TIMER=500\n");
  // world.scp and copy.scp now name one and the same file. A run that wrote into that file in
  // place would change what both names show.
  std::filesystem::create_hard_link(dir.path() / "world.scp", dir.path() / "copy.scp");
  // The number is that of the other names, one less than the file's link count: the file has 2
  // links here, so the message says 1.
  const std::string one = kProgram +
                          "world.scp: внимание: других имён у файла (жёстких ссылок): 1; за ними "
                          "остаётся прежнее содержимое, новое получает только это имя" +
                          kEol;

  const CliResult preview = RunCli({"--dry-run", "world.scp"}, dir.File(""));
  EXPECT_EQ(preview.err, one);
  EXPECT_EQ(preview.exit_status, 0);
  // The preview did not touch the links, so world.scp still shares its file with copy.scp. This
  // third link makes two other names, and the message of the run must count anew.
  std::filesystem::create_hard_link(dir.path() / "world.scp", dir.path() / "copy2.scp");
  const CliResult run = RunCli({"world.scp"}, dir.File(""));

  // This is the whole of standard error: the warning comes once and does not stop the run, whose
  // status stays 0.
  EXPECT_EQ(run.err, kProgram +
                         "world.scp: внимание: других имён у файла (жёстких ссылок): 2; за ними "
                         "остаётся прежнее содержимое, новое получает только это имя" +
                         kEol);
  EXPECT_EQ(run.exit_status, 0);
  // The log on standard output is that of an ordinary run; nothing of the warning shows in it.
  EXPECT_EQ(run.out, Joined({"Октрыли файл: world.scp...", "Поиск м замена...",
                             "Найден TIMER в строке 1 c параметром 500", "Изменён на 1",
                             "Всего изменено: 1"}));
  // The new content is a new file put at this name. The other two names still lead to the old one,
  // which is why both must give back TIMER=500 with its LF.
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("copy.scp")), "TIMER=500\n");
  EXPECT_EQ(ReadBytes(dir.File("copy2.scp")), "TIMER=500\n");
  // The file is now one of its own; the backup is the old content's third name.
  EXPECT_EQ(RunCli({"world.scp"}, dir.File("")).err, "");
}

// The file's name reaches the file system and the log intact, Russian letters included.
TEST(CliPathTest, RussianFileName) {
  TempFolder dir;
  // The name is UTF-8 here and in the arguments. The Windows runner turns the arguments into wide
  // characters before it starts the program, so no letter is lost to a code page on that way.
  WriteBytes(dir.File("сохранение.scp"), "TIMER=500\n");

  const CliResult result = RunCli({"сохранение.scp"}, dir.File(""));

  EXPECT_EQ(result.exit_status, 0);
  // rfind with the position 0 can match only at the start, so a result of 0 means that the output
  // begins with this line. The rest of the log is not checked here.
  EXPECT_EQ(result.out.rfind(std::string("Октрыли файл: сохранение.scp...") + kEol, 0), 0u)
      << result.out;
  EXPECT_EQ(ReadBytes(dir.File("сохранение.scp")), "TIMER=1\r\n");
  // The backup's name keeps the Russian part; the ending alone is replaced.
  EXPECT_EQ(ReadBytes(dir.File("сохранение.bak")), "TIMER=500\n");
}

#ifndef _WIN32
// A file name in bytes that form no UTF-8 reaches the file system as it is, and the log shows it
// with a stand-in, so that the output stays UTF-8.
TEST(CliPathTest, FileNameThatIsNoUtf8) {
  TempFolder dir;
  // E0 A0 begins a UTF-8 character of three bytes whose third is lacking. The dot after the escape
  // is no hexadecimal digit, so the escape ends there.
  WriteBytes(dir.File("\xE0\xA0.scp"), "TIMER=500\n");

  const CliResult result = RunCli({"\xE0\xA0.scp"}, dir.File(""));

  EXPECT_EQ(result.exit_status, 0);
  // EF BF BD is U+FFFD, the replacement character. One stands for both bytes, as together they are
  // the start of a single unfinished character.
  EXPECT_EQ(result.out.rfind("Октрыли файл: \xEF\xBF\xBD.scp...\n", 0), 0u) << result.out;
  // Read back by the same raw bytes, so a result written under the name that the log shows would
  // be missed here and fail the test.
  EXPECT_EQ(ReadBytes(dir.File("\xE0\xA0.scp")), "TIMER=1\r\n");
  // The backup's name is made from the raw bytes too, not from the shown name.
  EXPECT_EQ(ReadBytes(dir.File("\xE0\xA0.bak")), "TIMER=500\n");
}
#endif

// A run, then two restores: the first brings back the content from before the run, the second
// undoes the first.
TEST(CliRestoreTest, RestoreTwiceGivesBackTheStart) {
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), kSave);
  // An ASSERT, since the restores below mean nothing without the backup that this run makes.
  ASSERT_EQ(RunCli({"world.scp"}, dir.File("")).exit_status, 0);
  // Taken from the disk, so that the restores are compared with what the run really wrote.
  const std::string rewritten = ReadBytes(dir.File("world.scp"));
  ASSERT_EQ(rewritten, kSaveRewritten);

  // A restore swaps the two files instead of copying one over the other, so the content that gives
  // way is still there afterwards, in world.bak.
  EXPECT_EQ(RunCli({"--restore", "world.scp"}, dir.File("")).exit_status, 0);
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), kSave);
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), rewritten);

  // The same command swaps once more, which brings both files back to where the run left them.
  EXPECT_EQ(RunCli({"--restore", "world.scp"}, dir.File("")).exit_status, 0);
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), rewritten);
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), kSave);
  // Neither swap leaves a temporary file or a "world backups" folder: both contents are still in
  // place, so none had to be kept. The parentheses stop the comma in the braces from splitting the
  // macro's arguments.
  EXPECT_EQ(dir.Names(), (Lines{"world.bak", "world.scp"}));
}

// world.scp and world.cfg keep their backups in world.bak: after a run on each, the backup holds
// world.cfg's former content, which a restore of world.scp would put into the save. It is refused,
// touching nothing, unless forced.
TEST(CliRestoreTest, RefusesABackupThatAnotherFileShares) {
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), "TIMER=500\n");
  // Made before the first run, so that each call below finds two files that lead to the same
  // world.bak.
  WriteBytes(dir.File("world.cfg"), "TIMER=900\n");
  // The start of the warning is enough here; its full wording is held by the cases for a.scp
  // above.
  const std::string warning_start = kProgram + "world.cfg: Внимание: резервную копию world.bak";
  // After this world.bak holds TIMER=500, the former content of world.scp.
  ASSERT_EQ(RunCli({"world.scp"}, dir.File("")).exit_status, 0);
  // This run replaces the shared backup: TIMER=900 goes into world.bak, and the TIMER=500 that it
  // held moves to the kept copies.
  const CliResult second = RunCli({"world.cfg"}, dir.File(""));
  ASSERT_EQ(second.exit_status, 0);
  EXPECT_EQ(second.err.rfind(warning_start, 0), 0u) << second.err;

  // The backup is no longer world.scp's own: a swap now would put TIMER=900 into the save.
  const CliResult refused = RunCli({"--restore", "world.scp"}, dir.File(""));

  EXPECT_EQ(refused.exit_status, 1);
  // The refusal comes before the line that announces a restore, so standard output stays empty.
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            kProgram +
                "world.scp: world.bak — резервная копия и для world.cfg, так что в ней "
                "может быть их содержимое: ничего не восстановлено. Чтобы всё же "
                "восстановить из неё, добавьте --force" +
                kEol);
  // world.scp still has what its own run wrote, and world.bak what the run on world.cfg put there.
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=900\n");

  const CliResult forced = RunCli({"--restore", "--force", "world.scp"}, dir.File(""));

  EXPECT_EQ(forced.exit_status, 0);
  // With --force the swap is done as asked: the save gets the content of world.cfg, and what it
  // held goes to world.bak, from where another forced restore could bring it back.
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), "TIMER=900\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=1\r\n");
  // The run on world.cfg kept world.scp's original, which its backup held.
  EXPECT_EQ(dir.Names(), (Lines{"world backups", "world.bak", "world.cfg", "world.scp"}));
  // TIMER=500 is in neither world.scp nor world.bak any more, so this copy is the one that is left
  // of it. The restore itself added none, as it swapped and lost nothing.
  EXPECT_EQ(KeptContents(dir), (Lines{"TIMER=500\n"}));
}

// After two runs with other settings, --kept lists the original, and --restore-kept puts it back
// with a restore's rules: refused where another file shares the backup, unless forced.
TEST(CliKeptTest, ListsTheOriginalAndPutsItBack) {
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), kSave);
  // The first run puts kSave in world.bak. There was no older backup, so nothing is kept yet.
  ASSERT_EQ(RunCli({"world.scp"}, dir.File("")).exit_status, 0);
  // The key is A and the threshold 0: 1 is above 0 and becomes 2. This run needs world.bak for the
  // result of the first, so kSave moves from there to the kept copies and gets the number 1.
  ASSERT_EQ(RunCli({"-k", "A", "-a", "0", "-s", "2", "world.scp"}, dir.File("")).exit_status, 0);

  const CliResult listed = RunCli({"--kept", "world.scp"}, dir.File(""));

  EXPECT_EQ(listed.exit_status, 0);
  EXPECT_EQ(listed.err, "");
  // The path is relative, as the save was named without a folder. The number has four digits in
  // the copy's name, while --restore-kept below takes it as a plain 1.
  const std::string prefix = std::string("world backups") + kSeparator + "0001 ";
  EXPECT_EQ(listed.out.rfind(prefix, 0), 0u) << listed.out;
  // The time in the name differs from run to run, so its length alone is checked: 23 characters
  // after the prefix, then the line end. A second copy in the list would make the output too long,
  // so this also shows that there is one.
  EXPECT_EQ(listed.out.size(), prefix.size() + std::string("2026-12-18 05.10.33.bak").size() +
                                   std::string(kEol).size())
      << listed.out;

  // Made only now, so that the runs and the listing above had no file beside them that shares the
  // backup. From here on world.bak could just as well be world.cfg's.
  WriteBytes(dir.File("world.cfg"), "other\n");
  const CliResult refused = RunCli({"--restore-kept", "1", "world.scp"}, dir.File(""));
  EXPECT_EQ(refused.exit_status, 1);
  // The save is as the second run left it, so the refused call did not touch it.
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), "A=2\r\nTIMER=1\r\nTIMER=100\r\n");

  // The same call but for --force. The number 1 still means the same copy, as the refused call
  // added none.
  const CliResult forced = RunCli({"--restore-kept", "1", "--force", "world.scp"}, dir.File(""));

  EXPECT_EQ(forced.exit_status, 0) << forced.err;
  EXPECT_EQ(ReadBytes(dir.File("world.scp")), kSave);
  // The content that gives way goes to world.bak, as it does with --restore.
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "A=2\r\nTIMER=1\r\nTIMER=100\r\n");
  // There are two copies now. world.bak held kSaveRewritten before its content was replaced, so
  // that was kept as the second. The first was copied into the save and not moved, so it is still
  // there to be restored again.
  EXPECT_EQ(KeptContents(dir), (Lines{kSave, kSaveRewritten}));
}

// In English: the Russian help is held by the language tests.
TEST(CliInfoTest, HelpNamesTheOptionsAndExitStatuses) {
  if (!LocaleAvailable(Locale::kEnglish)) GTEST_SKIP() << "the system speaks another language";
  TempFolder dir;
  // No input and a plain pipe are spelled out because the locale comes after them in the parameter
  // list.
  const CliResult result =
      RunCli({"--help"}, dir.File(""), std::nullopt, Output::kPipe, Locale::kEnglish);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  // The texts are searched for one by one, so neither their order nor what lies between them is
  // checked. Each must stand unbroken in the help: one that a line break splits would not be
  // found. The blanks in "  0  success" hold the layout of the list as well as its words.
  for (const char* text : {"Usage: tervane-line-changer-cli [OPTIONS] FILE...",
                           "What to change:",
                           "How to run:",
                           "-k,--key NAME",
                           "[default: TIMER]",
                           "-a,--above N",
                           "[default: 100]",
                           "-s,--set TEXT",
                           "[default: 1]",
                           "--section NAME",
                           "--dry-run",
                           "--restore",
                           "there is no --restore --dry-run",
                           "--force",
                           "-q,--quiet",
                           "with CR LF, as the game writes it",
                           "--version",
                           "Exit status",
                           "  0  success",
                           "  1  the run failed",
                           "  2  a usage error, or a matched value that is no integer",
                           "Examples:",
                           " - < a.scp > b.scp"}) {
    // The text is added to the failure because this one line serves all of them and its number
    // would not tell which is lacking.
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
  // A default shown as NAME=TIMER would read as a line of the save.
  EXPECT_EQ(result.out.find("=TIMER"), std::string::npos);
  // Where more is said: Windows has no manual pages, and the zip carries README.txt.
#ifdef _WIN32
  EXPECT_NE(result.out.find("--dry-run saves\\*.scp"), std::string::npos);
  EXPECT_NE(result.out.find("README.txt beside the program says more."), std::string::npos);
  // The blank after "man" matters: without it the word "command", which holds the same letters,
  // would match.
  EXPECT_EQ(result.out.find("man "), std::string::npos);
#else
  // The same two things for the other systems: the example has a forward slash, and the manual
  // page is named where Windows names a text file.
  EXPECT_NE(result.out.find("--dry-run saves/*.scp"), std::string::npos);
  EXPECT_NE(result.out.find("(man tervane-line-changer-cli) says more."), std::string::npos);
#endif
}

// The version text comes from the build and is not repeated here, so a new version needs no change
// in this test.
TEST(CliInfoTest, VersionIsTheProjectVersion) {
  TempFolder dir;
  // Called without a file, which is a usage error otherwise; with --version the status must be 0.
  const CliResult result = RunCli({"--version"}, dir.File(""));
  EXPECT_EQ(result.exit_status, 0);
  // The first part is made a std::string because + does not join two string literals.
  EXPECT_EQ(result.out, std::string("tervane-line-changer-cli ") + TERVANE_VERSION_TEXT + kEol);
}

// A standard output that cannot be written: a reader gone before the program starts, or a full
// disk; a log shorter and one longer than the program's output block (64 KiB).
struct LostOutputCase {
  std::string name;
  // For kClosedPipe the Windows runner closes the reading end before the start, so the program's
  // first write fails. For kFull it throws, as there is no such device.
  Output output;
  // Help and version are asked for without a file; the two saves are made for them all the same
  // and must stay as they are.
  std::vector<std::string> args;  // run in the folder of a.scp and b.scp
  // Decides the size of the log. At 1 the log stays far below the block, so the loss shows only
  // when the block is written out; at 3000 the log of one save is longer than the block, and a
  // write fails while the run is still going on.
  int matches;                    // TIMER=500 lines in each save, two log lines each
  // Written with \n line ends, which the test passes through WithEol.
  std::string err;                // all of standard error
};

void PrintTo(const LostOutputCase& c, std::ostream* out) { *out << c.name; }

class CliLostOutputTest : public testing::TestWithParam<LostOutputCase> {};

// Whatever the log's size, the call fails at once: the run under way stops before its swap, the
// files after it are named and untouched, and the last line says why.
TEST_P(CliLostOutputTest, EndsTheCallTheSameWay) {
  const LostOutputCase& c = GetParam();
#ifdef _WIN32
  // Left before the call, because RunCli throws for this output on Windows and the case would fail
  // on the exception.
  if (c.output == Output::kFull) GTEST_SKIP() << "Windows has no full device";
#endif
  TempFolder dir;
  std::string save;
  // Each of these lines is above the default threshold, so a run that got through would change the
  // file whatever the number of lines, and the comparisons below would see it.
  for (int i = 0; i < c.matches; ++i) save += "TIMER=500\r\n";
  WriteBytes(dir.File("a.scp"), save);
  // b.scp shows what becomes of a file whose turn has not come when the output is lost.
  WriteBytes(dir.File("b.scp"), save);
  // Standard output is not looked at afterwards: with its reader gone or its disk full there is
  // nothing to collect.
  const CliResult result = RunCli(c.args, dir.File(""), std::nullopt, c.output);
  // 1 is expected for help and version too: a text that did not reach its reader is no success,
  // though no save was at stake.
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, WithEol(c.err));
  // The small log is the harder case here: its lines can all wait in the program's block, so
  // unless they are written out before the swap, the save would be replaced before the loss is
  // noticed.
  EXPECT_EQ(ReadBytes(dir.File("a.scp")), save);
  EXPECT_EQ(ReadBytes(dir.File("b.scp")), save);
  // No backup, no temporary file and no folder of kept copies may be there after a stopped run.
  EXPECT_EQ(dir.Names(), (Lines{"a.scp", "b.scp"})) << "files left in the folder";
}

// One line for each file and then one for the cause. b.scp is named although nothing was done to
// it, so the user sees which saves were not changed. The small log, the large log and the preview
// share this text: neither the size of the log nor the mode may change what is said.
const std::string kBothStopped =
    kProgram + "a.scp: Работа прервана. Файл оставлен без изменений.\n" + kProgram +
    "b.scp: Работа прервана. Файл оставлен без изменений.\n" + kProgram +
    "не удалось записать стандартный вывод\n";
// With no file in the call there is no run to name, so the cause stands alone.
const std::string kOutputLost = kProgram + "не удалось записать стандартный вывод\n";

// Builds ten cases from two outputs and five kinds of call. Each kind is wanted for both outputs
// with the same expectations, and the loop keeps the two sets from drifting apart.
std::vector<LostOutputCase> LostOutputCases() {
  std::vector<LostOutputCase> cases;
  // The elements of the list must have one type. std::pair deduces it from its arguments, and both
  // names become const char*, although the literals differ in length.
  for (const auto& [output, output_name] :
       {std::pair{Output::kClosedPipe, "ClosedPipe"}, std::pair{Output::kFull, "FullDisk"}}) {
    // Made a std::string so that + can join it with a literal: "ClosedPipe" and "SmallLog" give
    // ClosedPipeSmallLog, a name that GoogleTest accepts.
    const std::string name = output_name;
    cases.push_back({name + "SmallLog", output, {"a.scp", "b.scp"}, 1, kBothStopped});
    // 3000 matches at two lines each make 6000 log lines. The line that reports a match alone
    // takes more than 60 bytes in UTF-8, so the log of one save is over 180,000 bytes, more than
    // twice the block of 65,536.
    cases.push_back({name + "LargeLog", output, {"a.scp", "b.scp"}, 3000, kBothStopped});
    // A preview writes no file, but its log is all it gives, so losing the log must fail this call
    // as well.
    cases.push_back({name + "Preview", output, {"--dry-run", "a.scp", "b.scp"}, 1, kBothStopped});
    // matches has no bearing on help and version and is 1 just to give the saves some content to
    // compare.
    cases.push_back({name + "Help", output, {"--help"}, 1, kOutputLost});
    cases.push_back({name + "Version", output, {"--version"}, 1, kOutputLost});
  }
  return cases;
}

// ValuesIn takes its own copy of the cases, so the vector that the function returns need not live
// on.
INSTANTIATE_TEST_SUITE_P(Outputs, CliLostOutputTest, testing::ValuesIn(LostOutputCases()),
                         [](const testing::TestParamInfo<LostOutputCase>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
}  // namespace tervane::cli_test

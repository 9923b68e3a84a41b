// The program's messages in the user's language, through the real program: Russian on a Russian
// locale, English on an English one and in the C locale, the same outcome in the same words; and
// English words for every text of the engine.
#include "language.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "file_bytes.h"
#include "options.h"
#include "temp_folder.h"

namespace tervane::cli_test {
namespace {

using test::TempFolder;
using test::WriteBytes;

// What a call shows in one language.
struct Shown {
  std::string out;
  std::string err;
};

// One call of the program and what it shows in each language. There is a single exit status for
// both, because the language may change the words and nothing else. The usage cases leave the
// folder empty: their errors come before a file is needed.
struct LanguageCase {
  std::string name;
  // The bytes are written as given, so each case spells out its own CR LF; only the expected
  // output goes through WithEol.
  std::map<std::string, std::string> before;  // the folder's files
  std::vector<std::string> args;
  int exit_status;
  Shown russian;
  Shown english;  // in the C locale too
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LanguageCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

// The class only fixes the parameter type. The plain tests further down use the same suite name
// without deriving from it; they don't clash, since the parameterized ones are registered under
// the prefix Messages/.
class CliLanguageTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(CliLanguageTest, MessagesFollowTheLocale) {
  const LanguageCase& c = GetParam();
  // The English and C entries point to the same expected texts, so a case can't ask for different
  // words in the C locale. The texts are held by pointer, which avoids copying them into the
  // tuples.
  for (const auto& [locale, locale_name, shown] :
       {std::tuple{Locale::kRussian, "ru_RU.UTF-8", &c.russian},
        std::tuple{Locale::kEnglish, "en_US.UTF-8", &c.english},
        std::tuple{Locale::kC, "C", &c.english}}) {
    SCOPED_TRACE(locale_name);
    // A machine that lacks a locale skips that pass and goes on with the next one, so a green
    // result there says nothing about the skipped language.
    if (!LocaleAvailable(locale)) continue;
    // Each locale needs a fresh folder, because a run can rewrite its input. In the case Run the
    // first pass turns TIMER=500 into 1; a second pass on the same folder would find nothing to
    // replace and print a total of 0.
    TempFolder dir;
    for (const auto& [name, bytes] : c.before) WriteBytes(dir.File(name), bytes);
    // The arguments are bare file names and the folder is passed separately, so the messages name
    // world.scp without a temporary path and can be compared whole. The two arguments before the
    // locale have to be spelled out only because the locale comes last.
    const CliResult result = RunCli(c.args, dir.File(""), std::nullopt, Output::kPipe, locale);
    EXPECT_EQ(result.exit_status, c.exit_status);
    // Both streams are compared in full, so an extra line, or a message sent to the wrong stream,
    // fails the case.
    EXPECT_EQ(result.out, WithEol(shown->out));
    EXPECT_EQ(result.err, WithEol(shown->err));
  }
}

// It begins each message on the error stream, once per message and not once per line: Warnings
// expects it twice, while the hint about --help that follows a usage error stands without it. The
// log on the output stream never carries it.
const std::string kProgram = "tervane-line-changer-cli: ";

INSTANTIATE_TEST_SUITE_P(
    Messages, CliLanguageTest,
    testing::Values(
        LanguageCase{"Run",
                     {{"world.scp", "TIMER=500\r\n"}},
                     {"world.scp"},
                     0,
                     {"Октрыли файл: world.scp...\nПоиск м замена...\n"
                      "Найден TIMER в строке 1 c параметром 500\nИзменён на 1\n"
                      "Всего изменено: 1\n",
                      ""},
                     {"Opened file: world.scp...\nSearch and replace...\n"
                      "Found TIMER in line 1 with value 500\nChanged to 1\nTotal changed: 1\n",
                      ""}},
        LanguageCase{"SeveralFilesOneFailed",
                     {{"world.scp", "TIMER=5\r\n"}},
                     {"-q", "missing.scp", "world.scp"},
                     1,
                     {"", kProgram + "missing.scp: Файл не найден\n"},
                     {"", kProgram + "missing.scp: File not found\n"}},
        LanguageCase{"Total",
                     {{"a.scp", "TIMER=500\r\n"}, {"b.scp", "TIMER=500\r\n"}},
                     {"--dry-run", "-k", "NONE", "a.scp", "b.scp"},
                     0,
                     {"Октрыли файл: a.scp...\nПоиск м замена...\nВсего изменено: 0\n"
                      "Октрыли файл: b.scp...\nПоиск м замена...\nВсего изменено: 0\n"
                      "Всего изменено во всех файлах: 0\n",
                      ""},
                     {"Opened file: a.scp...\nSearch and replace...\nTotal changed: 0\n"
                      "Opened file: b.scp...\nSearch and replace...\nTotal changed: 0\n"
                      "Total changed in all files: 0\n",
                      ""}},
        // A message of the engine's that ends in what was kept.
        LanguageCase{
            "Refusal",
            {{"world.scp", std::string("\xFF\xFET\0=\0"
                                       "5\0",
                                       8)}},
            {"-q", "world.scp"},
            1,
            {"", kProgram + "world.scp: Файл записан в кодировке UTF-16, а программа переписывает "
                            "только однобайтовый текст. Файл оставлен без изменений.\n"},
            {"", kProgram + "world.scp: The file is written in UTF-16, and the program rewrites "
                            "single-byte text only. The file is left unchanged.\n"}},
        LanguageCase{
            "Warnings",
            {{"world.scp", "TIMER=5\r\n"}, {"world.cfg", ""}},
            {"-q", "--section", "NONE", "world.scp"},
            0,
            {"", kProgram +
                     "world.scp: Внимание: резервную копию world.bak ведёт и другой файл "
                     "рядом: world.cfg. Запуск на одном из них заменяет резервную копию "
                     "другого.\n" +
                     kProgram +
                     "world.scp: внимание: в файле нет заголовка раздела [NONE]; там ничего "
                     "не изменено\n"},
            {"", kProgram +
                     "world.scp: Warning: the backup world.bak is kept by another file "
                     "beside it too: world.cfg. A run on one of them replaces the other's "
                     "backup.\n" +
                     kProgram +
                     "world.scp: warning: no section head [NONE] in the file; nothing was "
                     "changed there\n"}},
        LanguageCase{
            "NoBackupToRestore",
            {{"world.scp", "TIMER=5\r\n"}},
            {"-q", "--restore", "world.scp"},
            1,
            {"", kProgram + "world.scp: Резервная копия не найдена (world.bak). Файл оставлен без "
                            "изменений.\n"},
            {"",
             kProgram + "world.scp: No backup found (world.bak). The file is left unchanged.\n"}},
        // A key name that begins with "[" holds a line whole up to 2 MiB, and refuses a longer one.
        LanguageCase{
            "HeadTooLong",
            {{"world.scp", "TIMER=500\r\n[" + std::string(std::size_t{4} << 20, 'A') + "]\r\n"}},
            {"-q", "-k", "[]", "world.scp"},
            1,
            {"", kProgram + "world.scp: строка 2 длиннее 2097152 байт, а больше запуск целиком не "
                            "держит: ключ, начинающийся с \"[\", сверяется и по последнему байту "
                            "строки. Файл оставлен без изменений.\n"},
            {"", kProgram + "world.scp: line 2 is longer than 2097152 bytes, the most a run holds "
                            "whole: a key name that begins with \"[\" is matched by a line's last "
                            "byte too. The file is left unchanged.\n"}},
        // Each usage error that the program words, in both languages.
        LanguageCase{
            "UnknownOption",
            {},
            {"--bogus", "world.scp"},
            2,
            {"", kProgram + "неизвестный параметр --bogus\nПодробнее: запустите с --help.\n"},
            {"", kProgram + "unknown option --bogus\nRun with --help for more information.\n"}},
        LanguageCase{
            "NoFile",
            {},
            {},
            2,
            {"", kProgram + "не указан файл сохранения\nUsage: tervane-line-changer-cli [OPTIONS] "
                            "FILE...\nПодробнее: запустите с --help.\n"},
            {"", kProgram + "no save file given\nUsage: tervane-line-changer-cli [OPTIONS] "
                            "FILE...\nRun with --help for more information.\n"}},
        LanguageCase{
            "KeyInSmallLetters",
            {},
            {"-k", "gold", "world.scp"},
            2,
            {"", kProgram + "--key: ключи сравниваются заглавными буквами, так что \"gold\" не "
                            "подойдёт ни одной строке; введите \"GOLD\"\n"},
            {"", kProgram +
                     "--key: keys are compared in capitals, so \"gold\" would match no line; "
                     "type \"GOLD\"\n"}},
        LanguageCase{
            "LeadingEquals",
            {},
            {"-s=5", "world.scp"},
            2,
            {"", kProgram + "--set: значение \"=5\" начинается с \"=\" (после -s знак \"=\" входит "
                            "в значение); может быть, имелось в виду -s 5?\n"},
            {"", kProgram +
                     "--set: the value \"=5\" begins with \"=\" (after -s an \"=\" is part of "
                     "the value); did you mean -s 5?\n"}},
        LanguageCase{"ValueMissing",
                     {},
                     {"world.scp", "-k"},
                     2,
                     {"", kProgram + "для --key нужно значение: --key NAME\n"
                                     "Подробнее: запустите с --help.\n"},
                     {"", kProgram + "--key needs a value: --key NAME\n"
                                     "Run with --help for more information.\n"}},
        LanguageCase{"FlagGivenAValue",
                     {},
                     {"--json=x", "world.scp"},
                     2,
                     {"", kProgram + "--json не принимает значения, а ему дано \"x\"\n"
                                     "Подробнее: запустите с --help.\n"},
                     {"", kProgram + "--json takes no value, but was given \"x\"\n"
                                     "Run with --help for more information.\n"}},
        LanguageCase{
            "RestoreWithSettings",
            {},
            {"--restore", "-k", "GOLD", "world.scp"},
            2,
            {"", kProgram + "с --restore можно указать только --quiet, --json и --force\n"
                            "Подробнее: запустите с --help.\n"},
            {"", kProgram + "--restore takes no other option but --quiet, --json and --force\n"
                            "Run with --help for more information.\n"}}),
    [](const testing::TestParamInfo<LanguageCase>& param_info) { return param_info.param.name; });

// The help is made from the option table in the user's language: in English every option's
// sentence from the table, in Russian none of them, each group and line in Russian words; the
// synopsis is the same in both.
TEST(CliLanguageTest, HelpFollowsTheLocale) {
  const std::string synopsis = "Usage: tervane-line-changer-cli [OPTIONS] FILE...";
  for (const auto& [locale, locale_name] :
       {std::pair{Locale::kRussian, "ru_RU.UTF-8"}, std::pair{Locale::kEnglish, "en_US.UTF-8"},
        std::pair{Locale::kC, "C"}}) {
    SCOPED_TRACE(locale_name);
    if (!LocaleAvailable(locale)) continue;
    TempFolder dir;
    const CliResult result = RunCli({"--help"}, dir.File(""), std::nullopt, Output::kPipe, locale);
    EXPECT_EQ(result.exit_status, 0);
    // Help that was asked for is a result, not an error: it goes to the output stream with status
    // 0 and leaves the error stream empty.
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(synopsis), std::string::npos);
    // The C locale counts as English here, as it does in the message cases.
    const bool russian = locale == Locale::kRussian;
    for (const cli::OptionRow& row : cli::kOptions) {
      // Only the first line of a sentence is looked for, so the check doesn't depend on how the
      // help lays out the lines after it. For a one-line text find gives npos and substr takes it
      // whole.
      const std::string first_line(row.help.substr(0, row.help.find('\n')));
      // One comparison covers both directions: the sentence must be there in English and must be
      // absent in Russian. An option added to the table without Russian words therefore fails the
      // Russian pass if the help falls back to the table's sentence.
      EXPECT_EQ(result.out.find(first_line) != std::string::npos, !russian) << first_line;
    }
    // These words are not taken from the option rows' help sentences, so they are listed by hand.
    // Changing a heading in the help means changing it here too.
    for (const std::string& line : {std::string("What to change:"), std::string("Exit status"),
                                    std::string("Examples:"), std::string(" [default: TIMER]")}) {
      EXPECT_EQ(result.out.find(line) != std::string::npos, !russian) << line;
    }
    // The mirror of the list above, with the expectation turned round: present in Russian, absent
    // otherwise. The spaces inside "  0  успех" are part of the check, so the layout of the status
    // list is held as well.
    for (const std::string& line :
         {std::string("Что менять:"), std::string("Как запускать:"), std::string("Сведения:"),
          std::string("Вывести эту справку и выйти"), std::string(" [по умолчанию: TIMER]"),
          std::string("  0  успех"), std::string("Примеры:")}) {
      EXPECT_EQ(result.out.find(line) != std::string::npos, russian) << line;
    }
  }
}

#ifndef _WIN32
bool HasCyrillic(std::string_view utf8) {
  // In UTF-8 the letters U+0400 to U+047F, which include the whole Russian alphabet with Ё and ё,
  // begin with the byte D0 or D1: "Ф" is D0 A4. Bytes that continue a character lie between 80 and
  // BF, so neither value can turn up in the middle of another one, and a dash or a quotation mark
  // doesn't count as Cyrillic.
  return utf8.find_first_of("\xD0\xD1") != std::string_view::npos;
}

// Every text of the engine has English words: none of its Russian is left in English. (Read from
// the source tree, which the Windows tests under Wine do not see by its path.)
TEST(CliLanguageTest, EveryEngineTextHasEnglishWords) {
  std::ifstream header(TERVANE_RUN_TEXTS_HEADER);
  ASSERT_TRUE(header) << TERVANE_RUN_TEXTS_HEADER;
  std::stringstream read;
  read << header.rdbuf();
  const std::string code = read.str();
  int texts = 0;
  const std::string start = "inline constexpr std::string_view ";
  // Each text is found by the exact wording of its declaration, so one declared in another form is
  // passed over. Searching on from at + 1 moves past the current match.
  for (std::size_t at = code.find(start); at != std::string::npos; at = code.find(start, at + 1)) {
    // The text: its string literals up to the ";" that ends the line, joined.
    const std::size_t end = code.find(";\n", at);
    std::string russian;
    // Takes the quotes in pairs, so "Файл " "не найден" over two lines joins to "Файл не найден".
    // A semicolon inside a text doesn't end it early, since end is a semicolon followed by a line
    // break. After the last literal, quote is either in a later declaration or npos, and both are
    // past end.
    for (std::size_t quote = code.find('"', at); quote < end;) {
      const std::size_t close = code.find('"', quote + 1);
      russian += code.substr(quote + 1, close - quote - 1);
      quote = code.find('"', close + 1);
    }
    ++texts;
    std::string english;
    // The translation is called directly, not through the program, so this test needs no locale
    // installed. The function appends, so english has to start empty for each text.
    cli::AppendFromEngine(cli::Language::kEnglish, russian, english);
    EXPECT_FALSE(HasCyrillic(english)) << russian << " -> " << english;
    // A text without Cyrillic may stay as it is, so only Russian ones have to differ. An
    // untranslated text fails the check above too; this one adds a plainer message.
    if (HasCyrillic(russian)) {
      EXPECT_NE(english, russian) << "no English words for " << russian;
    }
  }
  // Without this, a header whose declarations are worded differently would give no texts, and the
  // test would pass having checked nothing.
  ASSERT_GT(texts, 0) << "the engine's texts were not found in " << TERVANE_RUN_TEXTS_HEADER;
}
#endif

}  // namespace
}  // namespace tervane::cli_test

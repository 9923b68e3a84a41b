// The report for scripts, through the real program: the JSON document of each outcome, parsed
// rather than compared as text, against the schema in docs/command-line.md; and the preview's
// status that tells whether a run would change a file.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "file_bytes.h"
#include "temp_folder.h"

namespace tervane::cli_test {
namespace {

using nlohmann::json;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using Files = std::map<std::string, std::string>;

// Under the default settings this line is replaced once, and the next one is left alone. Both end
// in CR LF on purpose: a lone LF would be rewritten, and the file would count as changed even with
// no value replaced.
constexpr char kMatch[] = "TIMER=500\r\n";
constexpr char kNoMatch[] = "TIMER=5\r\n";
// "T=5" in UTF-16 LE with its byte-order mark.
const std::string kUtf16Save(
    "\xFF\xFET\0=\0"
    "5\0\r\0\n\0",
    12);

// What the report says of one file.
struct FileLine {
  std::string path;
  // The cases expect "changed", "unchanged", "failed" or "refused".
  std::string outcome;
  // Can be 0 for a changed file: rewriting line ends or restoring a backup replaces no value.
  std::int64_t replaced;
  // Without a value the report must hold null. A value is compared as the start of the text, like
  // the error.
  std::optional<std::string> backup;
  // The start of each warning, in the order reported; their number has to match exactly.
  std::vector<std::string> warnings;
  std::optional<std::string> error;  // the start of the error text
};

struct ReportCase {
  std::string name;
  Files before;  // the folder's files before the call
  std::vector<std::string> args;
  int exit_status;
  bool preview;
  // In the order of the command line, since the test pairs them with the report by index.
  std::vector<FileLine> files;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

// Checks that value is an object of exactly these members.
void ExpectMembers(const json& value, const std::set<std::string>& names) {
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(value.is_object()) << value.dump();
  // Collecting the names in a set makes their order irrelevant, while a missing name and an extra
  // one both fail.
  std::set<std::string> got;
  for (const auto& [name, member] : value.items()) got.insert(name);
  EXPECT_EQ(got, names) << value.dump();
}

// Without a start the value must be null, and an empty string won't do. With one, such as "Файл не
// найден", the value must be a string that begins with it, so the rest of the message can change
// freely.
void ExpectTextOrNull(const json& value, const std::optional<std::string>& start) {
  if (!start) {
    EXPECT_TRUE(value.is_null()) << value.dump();
    return;
  }
  // Asking the library for a string from another type throws, so the type is settled first.
  ASSERT_TRUE(value.is_string()) << value.dump();
  EXPECT_TRUE(value.get<std::string>().starts_with(*start)) << value.dump();
}

class CliReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(CliReportTest, OneDocumentTellsEachFilesOutcome) {
  const ReportCase& c = GetParam();
  TempFolder dir;
  for (const auto& [name, bytes] : c.before) WriteBytes(dir.File(name), bytes);
  const CliResult result = RunCli(c.args, dir.File(""));
  EXPECT_EQ(result.exit_status, c.exit_status) << result.err;

  // One document and nothing else: no log line beside it.
  const json report = json::parse(result.out);
  // The schema is closed: a member added to the report has to be added here, or in the list for
  // each file below.
  ExpectMembers(report, {"exit_status", "preview", "replaced", "files"});
  // The process and its document must tell the same status; each is compared with the case's
  // value.
  EXPECT_EQ(report["exit_status"], c.exit_status);
  EXPECT_EQ(report["preview"], c.preview);
  ASSERT_TRUE(report["files"].is_array());
  // This has to stop the test, because the loop below indexes the report by the case's own count.
  ASSERT_EQ(report["files"].size(), c.files.size()) << result.out;
  std::int64_t replaced = 0;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    const FileLine& expected = c.files[i];
    const json& file = report["files"][i];
    ExpectMembers(file, {"path", "outcome", "replaced", "backup", "warnings", "error"});
    EXPECT_EQ(file["path"], expected.path);
    EXPECT_EQ(file["outcome"], expected.outcome);
    EXPECT_EQ(file["replaced"], expected.replaced);
    ExpectTextOrNull(file["backup"], expected.backup);
    ExpectTextOrNull(file["error"], expected.error);
    ASSERT_TRUE(file["warnings"].is_array());
    // Stops before the loop can index past the reported warnings, and shows the whole file entry.
    ASSERT_EQ(file["warnings"].size(), expected.warnings.size()) << file.dump();
    for (std::size_t w = 0; w < expected.warnings.size(); ++w) {
      EXPECT_TRUE(file["warnings"][w].get<std::string>().starts_with(expected.warnings[w]))
          << file.dump();
    }
    // Files that failed or were refused stay out of the expected total. In SeveralFiles the sum is
    // 1 from a.scp, nothing from missing.scp and 0 from b.scp, so the report must say 1.
    if (expected.outcome == "changed" || expected.outcome == "unchanged") {
      replaced += expected.replaced;
    }
  }
  EXPECT_EQ(report["replaced"], replaced);
}

// The values are name, files, arguments, exit status, preview flag, expected entries. A refusal
// doesn't fix the status: RefusedText expects 1 but RefusedValue expects 2. PreviewWouldChange
// expects the same entry as Changed, backup name included, so only the preview flag tells the two
// reports apart. In Warnings the file holds TIMER=500 and still stays unchanged, because the
// section asked for isn't there. SeveralFiles puts the failure in the middle to show that the run
// goes on to b.scp after it.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CliReportTest,
    testing::Values(
        ReportCase{"Changed",
                   {{"world.scp", kMatch}},
                   {"--json", "world.scp"},
                   0,
                   false,
                   {{"world.scp", "changed", 1, "world.bak", {}, std::nullopt}}},
        // LF line ends are rewritten with CR LF: a change with nothing replaced.
        ReportCase{"ChangedLineEndsOnly",
                   {{"world.scp", "TIMER=5\n"}},
                   {"--json", "world.scp"},
                   0,
                   false,
                   {{"world.scp", "changed", 0, "world.bak", {}, std::nullopt}}},
        ReportCase{"Unchanged",
                   {{"world.scp", kNoMatch}},
                   {"--json", "world.scp"},
                   0,
                   false,
                   {{"world.scp", "unchanged", 0, std::nullopt, {}, std::nullopt}}},
        ReportCase{"PreviewWouldChange",
                   {{"world.scp", kMatch}},
                   {"--json", "--dry-run", "world.scp"},
                   0,
                   true,
                   {{"world.scp", "changed", 1, "world.bak", {}, std::nullopt}}},
        ReportCase{"Failed",
                   {},
                   {"--json", "missing.scp"},
                   1,
                   false,
                   {{"missing.scp", "failed", 0, std::nullopt, {}, "Файл не найден"}}},
        ReportCase{
            "RefusedText",
            {{"world.scp", kUtf16Save}},
            {"--json", "world.scp"},
            1,
            false,
            {{"world.scp", "refused", 0, std::nullopt, {}, "Файл записан в кодировке UTF-16"}}},
        ReportCase{"RefusedValue",
                   {{"world.scp", "TIMER=abc\r\n"}},
                   {"--json", "world.scp"},
                   2,
                   false,
                   {{"world.scp", "refused", 0, std::nullopt, {}, "'abc' is not a valid integer"}}},
        ReportCase{"RefusedSharedBackup",
                   {{"world.scp", kMatch}, {"world.cfg", kMatch}, {"world.bak", kNoMatch}},
                   {"--json", "--restore", "world.scp"},
                   1,
                   false,
                   {{"world.scp",
                     "refused",
                     0,
                     std::nullopt,
                     {},
                     "world.bak — резервная копия и для world.cfg"}}},
        ReportCase{"Restored",
                   {{"world.scp", kMatch}, {"world.bak", kNoMatch}},
                   {"--json", "--restore", "world.scp"},
                   0,
                   false,
                   {{"world.scp", "changed", 0, "world.bak", {}, std::nullopt}}},
        // The file gone, its backup copied to its name: the file is made, the backup stays.
        ReportCase{"RestoredWhereTheFileIsGone",
                   {{"world.bak", kNoMatch}},
                   {"--json", "--restore", "world.scp"},
                   0,
                   false,
                   {{"world.scp", "changed", 0, "world.bak", {}, std::nullopt}}},
        ReportCase{
            "KeptCopyNotThere",
            {{"world.scp", kMatch}, {"world.bak", kNoMatch}},
            {"--json", "--restore-kept", "1", "world.scp"},
            1,
            false,
            {{"world.scp", "failed", 0, std::nullopt, {}, "Сохранённая копия не найдена (1)"}}},
        ReportCase{
            "Warnings",
            {{"world.scp", kMatch}, {"world.cfg", kNoMatch}},
            {"--json", "--section", "NONE", "world.scp"},
            0,
            false,
            {{"world.scp",
              "unchanged",
              0,
              std::nullopt,
              {"Внимание: резервную копию", "внимание: в файле нет заголовка раздела [NONE]"},
              std::nullopt}}},
        // The worst status over the files, and each file's own outcome, in the order given.
        ReportCase{"SeveralFiles",
                   {{"a.scp", kMatch}, {"b.scp", kNoMatch}},
                   {"--json", "a.scp", "missing.scp", "b.scp"},
                   1,
                   false,
                   {{"a.scp", "changed", 1, "a.bak", {}, std::nullopt},
                    {"missing.scp", "failed", 0, std::nullopt, {}, "Файл не найден"},
                    {"b.scp", "unchanged", 0, std::nullopt, {}, std::nullopt}}}),
    [](const testing::TestParamInfo<ReportCase>& param_info) { return param_info.param.name; });

// --check: a preview whose status tells whether a run would change a file; a failure's status
// comes before it. Nothing is written.
struct CheckCase {
  std::string name;
  Files before;
  std::vector<std::string> args;
  // 0 when nothing would change, 3 when something would, 1 when a file failed.
  int exit_status;
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// A second fixture is needed because a parameterized one is bound to a single parameter type.
class CliCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CliCheckTest, StatusTellsWhetherARunWouldChange) {
  const CheckCase& c = GetParam();
  TempFolder dir;
  for (const auto& [name, bytes] : c.before) WriteBytes(dir.File(name), bytes);
  const CliResult result = RunCli(c.args, dir.File(""));
  EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
  std::vector<std::string> names;
  // The map gives the names in sorted order, and the list is compared in order with what the
  // folder holds.
  for (const auto& [name, bytes] : c.before) {
    names.push_back(name);
    // Compares the contents byte for byte, so rewritten line ends are noticed as well as a changed
    // value.
    EXPECT_EQ(ReadBytes(dir.File(name)), bytes) << name;
  }
  // Catches a backup or any other file that a preview left behind.
  EXPECT_EQ(dir.Names(), names) << "files left in the folder";
}

// FailureComesFirst shows that the status isn't simply the highest number: b.scp alone would give
// 3, but the missing file makes it 1. LineEndsToRewrite gives 3 though its value stays, since the
// LF would become CR LF. The last case has a line to replace and still expects 0, so status 3
// belongs to --check and not to --dry-run.
INSTANTIATE_TEST_SUITE_P(
    Previews, CliCheckTest,
    testing::Values(
        CheckCase{"NothingToChange", {{"world.scp", kNoMatch}}, {"--check", "world.scp"}, 0},
        CheckCase{"ALineToReplace", {{"world.scp", kMatch}}, {"--check", "world.scp"}, 3},
        CheckCase{"LineEndsToRewrite", {{"world.scp", "TIMER=5\n"}}, {"--check", "world.scp"}, 3},
        CheckCase{"OneOfSeveral",
                  {{"a.scp", kNoMatch}, {"b.scp", kMatch}},
                  {"--check", "-q", "a.scp", "b.scp"},
                  3},
        CheckCase{"FailureComesFirst", {{"b.scp", kMatch}}, {"--check", "missing.scp", "b.scp"}, 1},
        CheckCase{"WithoutCheckAPreviewSucceeds",
                  {{"world.scp", kMatch}},
                  {"--dry-run", "world.scp"},
                  0}),
    [](const testing::TestParamInfo<CheckCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tervane::cli_test

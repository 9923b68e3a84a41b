// Runs on real files in a temporary folder: output bytes, backup bytes, log lines and counter.
#include "rewrite_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine_fakes.h"
#include "file_bytes.h"
#include "int_convert.h"
#include "sample_save.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using test::HoldsSaveAndBackup;
using test::InFolder;
using test::ReadBytes;
using test::RecordingProgress;
using test::TempFolder;
using test::TestPath;
using test::Typed;
using test::WriteBytes;
using Names = std::vector<std::string>;

// The whole outcome text of a run that ends at the open test. OpenTestFailureTest expects it along
// with no progress events at all.
const std::string kNotFound = "Файл не найден";

// The settings are left at their defaults, so this test also pins them: key TIMER, threshold 100
// and replacement 1 are what the expected bytes and log rest on.
TEST(RewriteRunTest, ReplacesTimersAboveThresholdAndKeepsBackup) {
  TempFolder dir;
  const std::string path = dir.File("tervaneworld.scp");
  const std::string original =
      "[WORLD 1]\r\n; timers\r\nNAME=Hero\r\n\r\nTIMER=99\r\nTIMER=100\r\nTIMER=500\r\nEND\r\n";
  WriteBytes(path, original);
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  EXPECT_EQ(
      ReadBytes(path),
      "[WORLD 1]\r\n; timers\r\nNAME=Hero\r\n\r\nTIMER=99\r\nTIMER=100\r\nTIMER=1\r\nEND\r\n");
  EXPECT_EQ(ReadBytes(dir.File("tervaneworld.bak")), original);
  // The listing is compared whole, so a temporary file left behind would fail the test just as a
  // missing backup would.
  EXPECT_EQ(dir.Names(), (Names{"tervaneworld.bak", "tervaneworld.scp"}));
  // Each line whose key matches is logged with its value, even when the value stays, as for 99 and
  // 100. The line telling of the change follows only the one that was replaced. The texts are
  // compared byte for byte.
  EXPECT_EQ(progress.log, (Names{"Октрыли файл: " + path + "...", "Поиск м замена...",
                                 "Найден TIMER в строке 5 c параметром 99",
                                 "Найден TIMER в строке 6 c параметром 100",
                                 "Найден TIMER в строке 7 c параметром 500", "Изменён на 1"}));
  EXPECT_EQ(progress.totals, (Names{"1"}));
  EXPECT_EQ(outcome, RunOutcome::Done(1));
}

// One row of the table: the three settings, the bytes of the save before the run, and the exact
// bytes and count expected after it.
struct RewriteCase {
  std::string name;
  std::string key_name;
  std::string threshold;
  std::string replacement;
  std::string input;
  // When this equals input, the test expects no backup and no other new name in the folder, so the
  // field decides more than the content check.
  std::string output;
  // Counts replaced values, not changed bytes. It can be 0 while the output differs, as when an
  // empty save becomes a single CR LF.
  int replaced;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RewriteCase. Without it a failure would dump the row in another form, and some rows hold strings
// of 2,500,000 bytes.
void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }

class RewriteTableTest : public testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTableTest, WritesExpectedBytes) {
  const RewriteCase& c = GetParam();
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, c.input);
  RecordingProgress progress;

  const RunOutcome outcome =
      FileExecute(path, RunSettings{c.key_name, c.threshold, c.replacement}, progress);

  EXPECT_EQ(ReadBytes(path), c.output);
  // The branch goes by bytes, not by the replaced count. In the row LfAndNoFinalBreak both would
  // agree, but EmptyFileBecomesOneEmptyLine replaces 0 values and still turns "" into CR LF, so
  // its backup must exist.
  if (c.output == c.input) {
    EXPECT_EQ(dir.Names(), (Names{"world.scp"})) << "a run that changes no byte writes nothing";
  } else {
    EXPECT_EQ(ReadBytes(dir.File("world.bak")), c.input);
  }
  // The sink gets the running count once per replacement. HexAndLeadingSpaceValues replaces three
  // values, so three totals arrive and the last one reads 3.
  EXPECT_EQ(progress.totals.size(), static_cast<std::size_t>(c.replaced));
  // back() needs at least one entry, and a run that replaces nothing reports no total.
  if (c.replaced > 0) {
    EXPECT_EQ(progress.totals.back(), IntToStr(c.replaced));
  }
  EXPECT_EQ(outcome, RunOutcome::Done(c.replaced));
}

// The key in the file is compared in upper case and written back as the setting spells it:
// timer=500 becomes TIMER=1, while the key name timer matches nothing. $1F4 and 0x1F4 are both 500
// and are replaced, $64 is exactly 100 and stays. Strings holding a NUL need an explicit length,
// here 15, or they would end at it. The literal is split after \x1A because the hex escape would
// otherwise take in the A that follows. Row names become test names, so they must be unique and
// hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, RewriteTableTest,
    testing::Values(
        RewriteCase{"LowerCaseKeyMatches", "TIMER", "100", "1", "timer=500\r\n", "TIMER=1\r\n", 1},
        RewriteCase{"LowerCaseKeyNameMatchesNothing", "timer", "100", "1", "timer=500\r\n",
                    "timer=500\r\n", 0},
        RewriteCase{"SpaceBeforeEqualsIsPartOfKey", "TIMER", "100", "1", "TIMER =500\r\n",
                    "TIMER =500\r\n", 0},
        RewriteCase{"HexAndLeadingSpaceValues", "TIMER", "100", "1",
                    "TIMER=0x1F4\r\nTIMER=$1F4\r\nTIMER= 500\r\nTIMER=$64\r\n",
                    "TIMER=1\r\nTIMER=1\r\nTIMER=1\r\nTIMER=$64\r\n", 3},
        RewriteCase{"EmptyFileBecomesOneEmptyLine", "TIMER", "100", "1", "", "\r\n", 0},
        RewriteCase{"LfAndNoFinalBreak", "TIMER", "100", "1", "A=1\nTIMER=500",
                    "A=1\r\nTIMER=1\r\n", 1},
        RewriteCase{"LinesAfterReplacedLineUnchanged", "TIMER", "100", "1",
                    "TIMER=500\r\n\r\nEND\r\n", "TIMER=1\r\n\r\nEND\r\n", 1},
        RewriteCase{"CommentKey", ";", "100", "1", "; 200\r\n;50\r\n//300\r\n[x]\r\n",
                    ";=1\r\n;50\r\n;=1\r\n[x]\r\n", 2},
        RewriteCase{"SectionKey", "[]", "100", "1", "[150]\r\n[S]=500\r\n[7]\r\n",
                    "[]=1\r\n[S]=500\r\n[7]\r\n", 1},
        RewriteCase{"ValueEndsAtNulByte", "TIMER", "100", "1",
                    std::string("TIMER=500\0xyz\r\n", 15), "TIMER=1\r\n", 1},
        RewriteCase{"CtrlZIsAnOrdinaryByte", "TIMER", "100", "1",
                    "\x1A"
                    "A=1\r\nTIMER=500\r\n\x1A",
                    "\x1A"
                    "A=1\r\nTIMER=1\r\n\x1A\r\n",
                    1},
        RewriteCase{"EmptyKeyNameMatchesNothing", "", "100", "1", "==5\r\nTIMER=500\r\n",
                    "==5\r\nTIMER=500\r\n", 0},
        RewriteCase{"EmptyReplacement", "TIMER", "100", "", "TIMER=500\r\n", "TIMER=\r\n", 1},
        RewriteCase{"ReplacementIsWrittenUnchecked", "TIMER", "100", "x y", "TIMER=500\r\nX=1\r\n",
                    "TIMER=x y\r\nX=1\r\n", 1},
        RewriteCase{"NegativeThreshold", "TIMER", "-5", "0", "TIMER=-4\r\nTIMER=-5\r\n",
                    "TIMER=0\r\nTIMER=-5\r\n", 1},
        RewriteCase{"InvalidThresholdWithoutMatchingLine", "TIMER", "abc", "1", "A=1\r\n[S]\r\n",
                    "A=1\r\n[S]\r\n", 0},
        // Once the first line ends in LF or CR LF, a CR elsewhere is a byte to drop, not a break.
        RewriteCase{"LoneCrIsDropped", "TIMER", "100", "1", "A=1\r\nTIMER=5\r00\r\n",
                    "A=1\r\nTIMER=1\r\n", 1},
        RewriteCase{"LoneCrAfterTheLastLf", "TIMER", "100", "1", "TIMER=500\nB=2\r",
                    "TIMER=1\r\nB=2\r\n", 1},
        RewriteCase{"CrsBeforeTheFirstLf", "TIMER", "100", "1", "TIMER=500\r\r\nB=2\r\r\r\n",
                    "TIMER=1\r\nB=2\r\n", 1},
        // A first line longer than a read block is looked at up to its break without being held
        // whole, and then rewritten like any other.
        RewriteCase{"LongFirstLineThenLoneCrs", "TIMER", "100", "1",
                    "N=" + std::string(2'500'000, 'x') + "\r\nA=1\rB=2\nTIMER=500\n",
                    "N=" + std::string(2'500'000, 'x') + "\r\nA=1B=2\r\nTIMER=1\r\n", 1},
        RewriteCase{"LongOnlyLine", "TIMER", "100", "1", "N=" + std::string(2'500'000, 'x'),
                    "N=" + std::string(2'500'000, 'x') + "\r\n", 0},
        // UTF-8, with or without its mark, is single-byte text as far as the rewrite goes; the
        // mark at the start stays as it is, and the first line's key is read after it.
        RewriteCase{"Utf8MarkBeforeTheFirstKey", "TIMER", "100", "1",
                    "\xEF\xBB\xBFTIMER=500\r\nTIMER=500\r\n", "\xEF\xBB\xBFTIMER=1\r\nTIMER=1\r\n",
                    2},
        RewriteCase{"Utf8MarkBeforeLfLines", "TIMER", "100", "1", "\xEF\xBB\xBFTIMER=500\nA=1",
                    "\xEF\xBB\xBFTIMER=1\r\nA=1\r\n", 1},
        RewriteCase{"Utf8MarkAlone", "TIMER", "100", "1", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n", 0},
        RewriteCase{"Utf8MarkInsideTheTextIsPartOfItsLine", "TIMER", "100", "1",
                    "A=1\r\n\xEF\xBB\xBFTIMER=500\r\n", "A=1\r\n\xEF\xBB\xBFTIMER=500\r\n", 0},
        RewriteCase{"PartOfAUtf8MarkIsPartOfTheFirstLine", "TIMER", "100", "1",
                    "\xEF\xBBTIMER=500\r\n", "\xEF\xBBTIMER=500\r\n", 0},
        RewriteCase{"CyrillicBytesCopiedAsTheyAre", "TIMER", "100", "1",
                    "\xC8\xCC\xDF=\xC8\xE2\xE0\xED\r\nTIMER=101\r\n",
                    "\xC8\xCC\xDF=\xC8\xE2\xE0\xED\r\nTIMER=1\r\n", 1}),
    [](const testing::TestParamInfo<RewriteCase>& param_info) { return param_info.param.name; });

TEST(RewriteRunTest, LogShowsValueUpToNulAndCountsEveryLine) {
  TempFolder dir;
  const std::string path = dir.File("w.scp");
  WriteBytes(path, std::string("; c\r\n\r\n[S]\r\nEND\r\nTIMER=500\0xyz\r\n", 30));
  RecordingProgress progress;
  EXPECT_EQ(FileExecute(path, RunSettings{}, progress), RunOutcome::Done(1));
  // Stops the test here if the count is wrong, since the lines below index entries 2 and 3. The
  // four entries are the opening, the search, the line found and its change.
  ASSERT_EQ(progress.log.size(), 4u);
  EXPECT_EQ(progress.log[2], "Найден TIMER в строке 5 c параметром 500");
  EXPECT_EQ(progress.log[3], "Изменён на 1");
}

// One row of the conversion errors. Only the threshold varies among the settings; the key name and
// the replacement keep their defaults.
struct ConvertCase {
  std::string threshold;
  std::string input;
  // The text that failed to convert, without the quotes the test puts around it. It may come from
  // the threshold, as abc does, or from a value in the save, as "500 " does with its trailing
  // space.
  std::string error_text;
  std::string last_log_line;
};

// The rows have no name, so the threshold and the input identify them. PrintToString quotes and
// escapes both, which keeps trailing spaces and line breaks visible in a failure message.
void PrintTo(const ConvertCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.threshold) << " " << testing::PrintToString(c.input);
}

class ConversionErrorTest : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConversionErrorTest, LeavesFileUnchangedAndEndsWithTheError) {
  const ConvertCase& c = GetParam();
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, c.input);
  // An old backup is put in place so that the test can tell a run that fails before touching it
  // from one that has already replaced it.
  WriteBytes(dir.File("world.bak"), "old backup");
  RecordingProgress progress;
  RunSettings settings;
  settings.threshold = c.threshold;

  const RunOutcome outcome = FileExecute(path, settings, progress);

  // The outcome is compared whole, so the wording and the quotes around the text are pinned along
  // with its kind.
  EXPECT_EQ(outcome,
            RunOutcome::ConversionError("'" + c.error_text + "' is not a valid integer value"));
  EXPECT_EQ(ReadBytes(path), c.input);
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "old backup");
  // The listing shows that the unfinished new file is gone as well, along with any folder of kept
  // copies.
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  // The error comes after the log line of the line that does not convert, and ends the log.
  EXPECT_EQ(progress.log.back(), c.last_log_line);
}

INSTANTIATE_TEST_SUITE_P(Texts, ConversionErrorTest,
                         testing::Values(ConvertCase{"abc", "A=1\r\nTIMER=500\r\nB=2\r\n", "abc",
                                                     "Найден TIMER в строке 2 c параметром 500"},
                                         ConvertCase{
                                             "100", "TIMER=500\r\nTIMER=500 \r\nTIMER=7\r\n",
                                             "500 ", "Найден TIMER в строке 2 c параметром 500 "},
                                         ConvertCase{"100", "X=1\r\nTIMER=\r\n", "",
                                                     "Найден TIMER в строке 2 c параметром "},
                                         ConvertCase{"", "TIMER=500\r\n", "",
                                                     "Найден TIMER в строке 1 c параметром 500"}));

// One row of the refusals. The key name is the only setting that varies.
struct RefusedCase {
  std::string name;
  // The row with key A makes the first line match. Taken as one line its value would not be an
  // integer, so a conversion error would show up if the line breaks were not checked first.
  std::string key_name;
  std::string input;
  // The reason without its closing full stop. The test adds that and the sentence saying that the
  // file was left unchanged.
  std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedTextTest : public testing::TestWithParam<RefusedCase> {};

// A save whose line breaks the rewrite would cut or join is refused before anything is written,
// whatever its lines would have matched.
TEST_P(RefusedTextTest, RefusesUntouchedWithItsOwnMessage) {
  const RefusedCase& c = GetParam();
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, c.input);
  WriteBytes(dir.File("world.bak"), "old backup");
  RecordingProgress progress;
  RunSettings settings;
  settings.key_name = c.key_name;

  const RunOutcome outcome = FileExecute(path, settings, progress);

  // Compared inside EXPECT_TRUE because some inputs hold about 3,000,000 bytes, which EXPECT_EQ
  // would print on a mismatch.
  EXPECT_TRUE(ReadBytes(path) == c.input) << "the file was changed";
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "old backup");
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  const std::string text = c.message + ". Файл оставлен без изменений.";
  // Unlike a failed open test, this failure has its second argument true: the opening has already
  // been logged by the time the text is refused.
  EXPECT_EQ(outcome, RunOutcome::Failed(text, true));
  // The line announcing the search is absent, so the refusal has to come before the search begins.
  // The refusal text itself closes the log.
  EXPECT_EQ(progress.log, (Names{"Октрыли файл: " + path + "...", text}));
  EXPECT_TRUE(progress.totals.empty());
}

const std::string kUtf16Refused =
    "Файл записан в кодировке UTF-16, а программа переписывает только однобайтовый текст";
// The little-endian UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE. The longer mark has
// to be tested first, or a UTF-32 save would get the UTF-16 message.
const std::string kUtf32Refused =
    "Файл записан в кодировке UTF-32, а программа переписывает только однобайтовый текст";
const std::string kLoneCrRefused =
    "Строки файла разделены одиночными символами CR, а такие переводы строк программа не "
    "сохраняет";

// text ("[WORLD 1]", "TIMER=500" with CR LF breaks) in UTF-16 or UTF-32 after the byte-order
// mark.
std::string Wide(std::string_view mark, bool big_endian, std::size_t width,
                 std::string_view text_in_ascii = "[WORLD 1]\r\nTIMER=500\r\n") {
  // The mark is copied by its length, so the NULs in a UTF-32 mark survive, provided the caller
  // passes a string built with an explicit length.
  std::string text(mark);
  for (const char c : text_in_ascii) {
    std::string unit(width, '\0');
    // Each character fills one byte of its unit and the rest stay 0, which is right for ASCII
    // only. For "[" (5B), width 2 gives 5B 00 in little-endian and 00 5B in big-endian; width 4 in
    // big-endian gives 00 00 00 5B.
    unit[big_endian ? width - 1 : 0] = c;
    text += unit;
  }
  return text;
}

// Builds a save of at least size bytes from whole 21-byte groups of three lines, with no LF
// anywhere. For 3,000,000 that is 142,858 groups, or 3,000,018 bytes.
std::string LoneCrSave(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "[S]\rTIMER=500\rNAME=x\r";
  return text;
}

// A CR counts as a break when the first run of CRs is followed by something other than LF, or by
// the end of the file. So A=1\rTIMER=500\r\n is refused, while A=1\r\nTIMER=5\r00 in the table
// above is rewritten. The Cyrillic row has no zero byte in its letters, so only the NULs in its
// break 0D 00 0A 00 give it away; its length of 10 covers three letters and that break.
INSTANTIATE_TEST_SUITE_P(
    Saves, RefusedTextTest,
    testing::Values(
        RefusedCase{"Utf16LittleEndian", "TIMER", Wide("\xFF\xFE", false, 2), kUtf16Refused},
        RefusedCase{"Utf16BigEndian", "TIMER", Wide("\xFE\xFF", true, 2), kUtf16Refused},
        RefusedCase{"Utf16MarkAlone", "TIMER", "\xFF\xFE", kUtf16Refused},
        RefusedCase{"Utf32LittleEndian", "TIMER", Wide(std::string("\xFF\xFE\0\0", 4), false, 4),
                    kUtf32Refused},
        RefusedCase{"Utf32BigEndian", "TIMER", Wide(std::string("\0\0\xFE\xFF", 4), true, 4),
                    kUtf32Refused},
        RefusedCase{"LoneCrBreaks", "TIMER", "A=1\rTIMER=500\rB=2\r", kLoneCrRefused},
        RefusedCase{"LoneCrWithoutFinalBreak", "TIMER", "A=1\rTIMER=500", kLoneCrRefused},
        // Read as one line, its value would be no integer: the refusal comes first.
        RefusedCase{"LoneCrLineThatWouldNotConvert", "A", "A=1\rTIMER=500\rB=2\r", kLoneCrRefused},
        RefusedCase{"LoneCrSaveOfSeveralBlocks", "TIMER", LoneCrSave(3'000'000), kLoneCrRefused},
        // The first line break decides, whatever comes after it.
        RefusedCase{"LoneCrSaveWithOneLfAtTheEnd", "TIMER", LoneCrSave(3'000'000) + "\n",
                    kLoneCrRefused},
        RefusedCase{"LoneCrFirstBreakBeforeCrLfs", "TIMER", "A=1\rTIMER=500\r\nB=2\r\n",
                    kLoneCrRefused},
        RefusedCase{"LoneCrsAtTheEndOfTheOnlyLine", "TIMER", "TIMER=500\r\r", kLoneCrRefused},
        RefusedCase{"LongFirstLineEndingInALoneCr", "TIMER",
                    "N=" + std::string(2'500'000, 'x') + "\ry\nTIMER=500\n", kLoneCrRefused},
        // UTF-16 without its mark, told by its first line break, or by the NULs of its first line.
        RefusedCase{"Utf16LittleEndianWithoutMark", "TIMER", Wide("", false, 2), kUtf16Refused},
        RefusedCase{"Utf16BigEndianWithoutMark", "TIMER", Wide("", true, 2), kUtf16Refused},
        RefusedCase{"Utf16WithoutMarkLfOnly", "TIMER", Wide("", false, 2, "[W]\nTIMER=500\n"),
                    kUtf16Refused},
        RefusedCase{"Utf16WithoutMarkOrBreak", "TIMER", Wide("", true, 2, "TIMER=500"),
                    kUtf16Refused},
        RefusedCase{"Utf16CyrillicFirstLineWithoutMark", "TIMER",
                    std::string("\x1C\x04\x38\x04\x40\x04\r\0\n\0", 10) +
                        Wide("", false, 2, "TIMER=500\r\n"),
                    kUtf16Refused}),
    [](const testing::TestParamInfo<RefusedCase>& param_info) { return param_info.param.name; });

TEST(RewriteRunTest, TwoRunsInARow) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  // The second line ends in a bare LF, so the first run also changes its break. The second run
  // then finds CR LF throughout and has no byte left to change.
  WriteBytes(path, "TIMER=500\r\nTIMER=300\n");
  RecordingProgress progress;

  EXPECT_EQ(FileExecute(path, RunSettings{}, progress), RunOutcome::Done(2));
  // Copied, not referenced: the same sink serves both runs and its log goes on growing.
  const std::vector<std::string> first_log = progress.log;
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  std::optional<FileInfo> before, after;
  // Both the status and the value are checked before the optional is dereferenced further down.
  ASSERT_TRUE(fs->Identify(path, before).ok() && before);
  EXPECT_EQ(FileExecute(path, RunSettings{}, progress), RunOutcome::Done(0));

  // The second run changes no byte: the file stays the same file, and the backup keeps the
  // original.
  ASSERT_TRUE(fs->Identify(path, after).ok() && after);
  // Equal bytes would not show whether the file was written again with the same content; comparing
  // its identity with the one taken before the run does.
  EXPECT_TRUE(after->UnchangedSince(*before));
  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\nTIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("world.bak")), "TIMER=500\r\nTIMER=300\n");
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  // Both totals come from the first run.
  EXPECT_EQ(progress.totals, (Names{"1", "2"})) << "a run that replaces nothing leaves the counter";
  // The second run adds the opening, the search and two lines found, both with the value 1, which
  // is not above 100. With the six entries of the first run the log holds ten. The assertion also
  // guards std::equal below, which reads as many entries from the log as first_log has.
  ASSERT_EQ(progress.log.size(), first_log.size() + 4);
  EXPECT_TRUE(std::equal(first_log.begin(), first_log.end(), progress.log.begin()));
  EXPECT_EQ(progress.log.back(), "Найден TIMER в строке 2 c параметром 1");
}

class OpenTestFailureTest : public testing::TestWithParam<TestPath> {};

TEST_P(OpenTestFailureTest, SaysFileNotFoundAndTouchesNothing) {
  TempFolder dir;
  WriteBytes(dir.File("world.scp"), "TIMER=500\r\n");
  // This is the name a backup would get if the part before its extension came out empty, as could
  // happen with a blank path. Its content shows whether a run went for it.
  WriteBytes(dir.File(".bak"), "unrelated");
  const std::string path = dir.Path(GetParam());
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  EXPECT_EQ(outcome, RunOutcome::Failed(kNotFound, false));
  // Not even the opening is logged, which sets this failure apart from a refused text, where the
  // log already holds that line.
  EXPECT_TRUE(progress.events.empty());
  EXPECT_EQ(dir.Names(), (Names{".bak", "world.scp"}));
  EXPECT_EQ(ReadBytes(dir.File(".bak")), "unrelated");
}

INSTANTIATE_TEST_SUITE_P(Paths, OpenTestFailureTest,
                         testing::Values(InFolder("missing.scp"), InFolder("nofolder/world.scp"),
                                         InFolder(""), Typed(" "), Typed("")));

TEST(RewriteRunTest, RefusesWhenBackupWouldBeTheFileItself) {
  TempFolder dir;
  // Each pair holds the name handed to the run and the name under which the bytes are read back.
  // The backup name comes from swapping the extension for .bak, so world.bak would be its own
  // backup.
  std::vector<std::pair<std::string, std::string>> cases = {{"world.bak", "world.bak"}};
  // Another name of the same file.
  WriteBytes(dir.File("linked.scp"), "TIMER=500\r\n");
  // Here the names differ but lead to one file, so comparing the two paths as text is not enough
  // to notice it. A hard link standing anywhere but at the backup path does not stop a run.
  std::filesystem::create_hard_link(dir.File("linked.scp"), dir.File("linked.bak"));
  cases.emplace_back("linked.scp", "linked.bak");
#ifdef _WIN32
  cases.emplace_back("World.BAK", "world.bak");  // the file system ignores case
#endif
  WriteBytes(dir.File("world.bak"), "TIMER=500\r\n");
  for (const auto& [name, stored] : cases) {
    RecordingProgress progress;
    const RunOutcome outcome = FileExecute(dir.File(name), RunSettings{}, progress);
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::kFailed) << name;
    // The refusal comes before the run counts as started, so the sink hears nothing and the text
    // reaches the caller through the outcome alone.
    EXPECT_FALSE(outcome.started) << name;
    EXPECT_NE(outcome.text.find("Резервная копия получила бы имя самого файла"), std::string::npos);
    EXPECT_TRUE(progress.events.empty());
    EXPECT_EQ(ReadBytes(dir.File(stored)), "TIMER=500\r\n") << name;
  }
  EXPECT_EQ(dir.Names(), (Names{"linked.bak", "linked.scp", "world.bak"}));
}

TEST(RewriteRunTest, DotInFolderNameKeepsBackupBesideTheFile) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path() / "my.data");
  const std::string path = dir.File("my.data/world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  // Cutting the whole path at its first dot would give my.bak instead of a name inside my.data.
  // The unrelated content shows that this file was left alone.
  WriteBytes(dir.File("my.bak"), "unrelated");
  RecordingProgress progress;

  EXPECT_EQ(FileExecute(path, RunSettings{}, progress), RunOutcome::Done(1));

  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(dir.File("my.data/world.bak")), "TIMER=500\r\n");
  EXPECT_EQ(ReadBytes(dir.File("my.bak")), "unrelated");
}

// The old backup is replaced, and kept among the copies: no log line tells of it.
TEST(RewriteRunTest, ReplacesTheOldBackupAndKeepsIt) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  WriteBytes(dir.File("world.bak"), "old backup");
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  EXPECT_EQ(outcome, RunOutcome::Done(1));
  // The former backup must turn up among the kept copies, while world.bak takes the content the
  // save had before this run.
  EXPECT_TRUE(HoldsSaveAndBackup(dir, "TIMER=1\r\n", "TIMER=500\r\n", {"old backup"}));
  // The opening, the search, the line found and its change: the same four entries as for a run
  // with no old backup.
  EXPECT_EQ(progress.log.size(), 4u);
}

TEST(RewriteRunTest, FailsWhenAFolderStandsAtTheBackupPath) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  std::filesystem::create_directory(dir.path() / "world.bak");
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  EXPECT_EQ(ReadBytes(path), "TIMER=500\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "world.bak"));
  EXPECT_EQ(dir.Names(), (Names{"world.bak", "world.scp"}));
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::kFailed);
  // In contrast to a backup path that is the save itself, this is found once the run is under way,
  // so the failure is logged too.
  EXPECT_TRUE(outcome.started);
  // rfind from position 0 can match only at the very start, so this checks the beginning of the
  // message and leaves the rest of it open.
  EXPECT_EQ(outcome.text.rfind("На месте резервной копии стоит папка", 0), 0u);
  EXPECT_EQ(progress.log.back(), outcome.text);
}

// The new file is made readable by its owner only (0600) and takes the file's mode at the swap,
// so every mode here differs from the one it is made with. On Windows a mode without write
// permission is the read-only attribute.
TEST(RewriteRunTest, RewrittenFileKeepsItsPermissions) {
  namespace fs = std::filesystem;
  using fs::perms;
  // In octal these modes are 0640, 0604 and 0444.
  for (const perms mode : {perms::owner_read | perms::owner_write | perms::group_read,
                           perms::owner_read | perms::owner_write | perms::others_read,
                           perms::owner_read | perms::group_read | perms::others_read}) {
    TempFolder dir;
    const std::string path = dir.File("world.scp");
    WriteBytes(path, "TIMER=500\r\n");
    // Set after the content is written, because the last mode takes away the owner's right to
    // write.
    fs::permissions(fs::u8path(path), mode);
    // Read back instead of using mode itself, since a system may keep only part of what was asked
    // for, as Windows does.
    const perms expected = fs::status(fs::u8path(path)).permissions();
    RecordingProgress progress;

    EXPECT_EQ(FileExecute(path, RunSettings{}, progress), RunOutcome::Done(1));

    EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
    EXPECT_EQ(fs::status(fs::u8path(path)).permissions(), expected)
        << "mode " << std::oct << static_cast<int>(mode);
    for (const std::string& name : dir.Names()) {  // so that the folder can be removed
      fs::permissions(fs::u8path(dir.File(name)), perms::owner_write, fs::perm_options::add);
    }
  }
}

TEST(RewriteRunTest, HandlesPathsLongerThanTheOldLimit) {
  TempFolder dir;
  std::filesystem::path folder = dir.path();
  // Six nested folders with names of 50 characters add at least 306 characters with their
  // separators, while each single name stays well within the limit for one name.
  for (int i = 0; i < 6; ++i) folder /= std::string(50, static_cast<char>('a' + i));
  std::filesystem::path created = folder;
#ifdef _WIN32
  created = L"\\\\?\\" + folder.wstring();
#endif
  std::filesystem::create_directories(created);
  // In C++20 u8string() returns char8_t units, so they are copied one by one into the std::string
  // that the run takes.
  const std::u8string utf8 = (folder / "world.scp").u8string();
  const std::string path(utf8.begin(), utf8.end());
  // Makes sure the path really is past the old Windows limit of 260 characters, whatever the
  // length of the temporary folder.
  ASSERT_GT(path.size(), 300u);
  WriteBytes(path, "TIMER=500\r\n");
  RecordingProgress progress;

  const RunOutcome outcome = FileExecute(path, RunSettings{}, progress);

  EXPECT_EQ(outcome, RunOutcome::Done(1));
  // 9 is the length of world.scp. The separator stays at the end, so the backup name can be
  // appended directly.
  std::string folder_text = path.substr(0, path.size() - 9);
  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(folder_text + "world.bak"), "TIMER=500\r\n");
}

// A large save that logs nothing still lets the sink know, block by block, that the run goes on.
TEST(RewriteRunTest, LongStretchWithoutLogLinesStillReachesTheSink) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  std::string save;
  while (save.size() < 5'000'000) save += "NAME=value\r\n";
  WriteBytes(path, save);
  RecordingProgress progress;

  EXPECT_EQ(FileExecute(path, RunSettings{}, progress), RunOutcome::Done(0));

  // Only the opening and the search are logged, so whatever else the sink hears in this run comes
  // from the calls counted below.
  EXPECT_EQ(progress.log.size(), 2u);
  // A lower bound, so the exact number of blocks in the 5,000,000 bytes is left open.
  EXPECT_GE(progress.still_working_calls, 4);
}

// The machine's file system, as one that keeps the files named as encrypted encrypted, and
// records how each new file was asked to be made.
class EncryptingFileSystem final : public ForwardingFileSystem {
 public:
  // The paths are compared as exact strings in OpenRead, so they must be spelled just as the run
  // passes them on.
  explicit EncryptingFileSystem(std::vector<std::string> encrypted)
      : ForwardingFileSystem(MakeSystemFileSystem()), encrypted_(std::move(encrypted)) {}

  // One entry for each call of CreateNew, in order. It is added before the call is passed on, so a
  // failed attempt counts too.
  std::vector<bool> created_encrypted;

  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override {
    std::unique_ptr<InputFile> real;
    FsStatus status = next().OpenRead(path, real);
    // On failure there is nothing to wrap: the caller's file is left alone and the status goes
    // back as it came.
    if (status.ok()) {
      const bool encrypted =
          std::find(encrypted_.begin(), encrypted_.end(), path) != encrypted_.end();
      file = std::make_unique<Input>(std::move(real), encrypted);
    }
    return status;
  }
  FsStatus CreateNew(const std::string& path, bool encrypted,
                     std::unique_ptr<OutputFile>& file) override {
    created_encrypted.push_back(encrypted);
    return next().CreateNew(path, encrypted, file);
  }

 private:
  class Input final : public InputFile {
   public:
    Input(std::unique_ptr<InputFile> real, bool encrypted)
        : real_(std::move(real)), encrypted_(encrypted) {}
    FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
      return real_->Read(buffer, capacity, got);
    }
    // Everything but the encrypted flag comes from the real file. This is the only place where the
    // pretended state shows, so a caller has to ask the file it opened.
    FsStatus Describe(FileInfo& info) override {
      FsStatus status = real_->Describe(info);
      info.encrypted = encrypted_;
      return status;
    }

   private:
    // Owned by the wrapper, so the real file is released together with it.
    std::unique_ptr<InputFile> real_;
    bool encrypted_;
  };
  std::vector<std::string> encrypted_;
};

// New content is encrypted from its first byte exactly where the file it comes from is (the save
// for a run, the backup for a restore), whatever other file was opened last.
TEST(RewriteRunTest, NewFileIsEncryptedWhereItsContentComesFromAnEncryptedFile) {
  struct Case {
    const char* name;
    // Chooses RestoreBackup, whose new content comes from world.bak, over FileExecute, whose new
    // content comes from the save.
    bool restore;
    bool save_encrypted;
    bool backup_encrypted;
    bool new_file_encrypted;
  };
  // The rows where only one of the two files is encrypted matter most: they fail if the flag is
  // taken from the wrong file or from whichever was opened last.
  const Case cases[] = {
      {"RunOfAPlainSave", false, false, false, false},
      {"RunOfAnEncryptedSave", false, true, false, true},
      {"RunOfAPlainSaveBesideAnEncryptedBackup", false, false, true, false},
      {"RestoreOfAnEncryptedBackup", true, false, true, true},
      {"RestoreOfAPlainBackup", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string path = dir.File("world.scp");
    const std::string backup = dir.File("world.bak");
    // Both files exist in every row and differ, so a run has a value to replace and a restore has
    // other content to bring back.
    WriteBytes(path, "TIMER=500\r\n");
    WriteBytes(backup, "TIMER=700\r\n");
    std::vector<std::string> encrypted;
    if (c.save_encrypted) encrypted.push_back(path);
    if (c.backup_encrypted) encrypted.push_back(backup);
    EncryptingFileSystem fs(encrypted);
    RecordingProgress progress;

    const RunOutcome outcome = c.restore ? RestoreBackup(path, progress, fs)
                                         : FileExecute(path, RunSettings{}, progress, fs);

    // A restore replaces no values and reports 0, while a run changes the single TIMER=500 and
    // reports 1.
    EXPECT_EQ(outcome, RunOutcome::Done(c.restore ? 0 : 1));
    // Comparing the whole vector also requires that exactly one new file is asked for. A second
    // CreateNew, for instance to copy the old backup, would fail every row.
    EXPECT_EQ(fs.created_encrypted, std::vector<bool>{c.new_file_encrypted});
  }
}

}  // namespace
}  // namespace tervane

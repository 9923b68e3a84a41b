// A run as a person starts it: the confirmation, the rewritten file and its backup, the progress
// log and the count, the message boxes of a failed run, and the window's state afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app_driver.h"
#include "expected_log.h"
#include "file_system.h"
#include "held_claim.h"
#include "same_bytes.h"

namespace tervane::window_test {
namespace {

using Lines = std::vector<std::wstring>;
using test::HeldClaim;
using test::SameBytes;

constexpr wchar_t kDefaultFolder[] = L"C:\\tervane\\save";
constexpr wchar_t kDefaultPath[] = L"C:\\tervane\\save\\tervaneworld.scp";
constexpr wchar_t kDefaultBackup[] = L"C:\\tervane\\save\\tervaneworld.bak";

constexpr char kSave[] =
    "[WORLD 1]\r\n"
    "; saved by the game\r\n"
    "NAME=North\r\n"
    "TIMER=100\r\n"
    "TIMER=99\r\n"
    "\r\n"
    "TIMER=500\r\n"
    "timer=250\r\n"
    "END\r\n";
constexpr char kSaveRewritten[] =
    "[WORLD 1]\r\n"
    "; saved by the game\r\n"
    "NAME=North\r\n"
    "TIMER=100\r\n"
    "TIMER=99\r\n"
    "\r\n"
    "TIMER=1\r\n"
    "TIMER=1\r\n"
    "END\r\n";

Lines SaveLog(std::wstring_view path) {
  return {OpenedLine(path),
          kSearchLine,
          FoundLine(L"TIMER", 4, L"100"),
          FoundLine(L"TIMER", 5, L"99"),
          FoundLine(L"TIMER", 7, L"500"),
          ChangedLine(L"1"),
          FoundLine(L"TIMER", 8, L"250"),
          ChangedLine(L"1")};
}

// The log as the window holds it: every line ends with a line break.
Lines Ended(Lines lines) {
  lines.push_back(L"");
  return lines;
}

void ExpectAllEnabled(const AppProcess& app) {
  for (auto& [name, control] : RunControlsWithLabels(app.controls())) {
    EXPECT_TRUE(::IsWindowEnabled(control)) << name << " is disabled";
  }
  EXPECT_TRUE(::IsWindowEnabled(app.controls().ProgressInfo));
  EXPECT_TRUE(::IsWindowEnabled(app.main()));
}

bool IsControl(const AppProcess& app, HWND window) {
  return window && window != app.main() && ::IsChild(app.main(), window);
}

// The default save file at the default path, removed again after the test.
class DefaultSave {
 public:
  DefaultSave() {
    ::CreateDirectoryW(L"C:\\tervane", nullptr);
    ::CreateDirectoryW(kDefaultFolder, nullptr);
    ::DeleteFileW(kDefaultBackup);
    WriteBytes(kDefaultPath, kSave);
  }
  ~DefaultSave() {
    ::DeleteFileW(kDefaultPath);
    ::DeleteFileW(kDefaultBackup);
  }
};

TEST(RunTest, DefaultRunRewritesTheDefaultFileAfterConfirmation) {
  DefaultSave save;
  AppProcess app;
  PostClick(app.controls().StartB);
  const MessageBoxView box = app.WaitForBox();
  EXPECT_EQ(box.caption, L"Предупреждение");
  EXPECT_EQ(box.text, L"Вы уверенны что хотите начать процесс?");
  EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(box.default_button, IDYES);
  EXPECT_FALSE(box.has_icon);
  EXPECT_EQ(box.owner, nullptr);
  ExpectAllEnabled(app);  // the box has no owner, so the window stays usable

  app.Answer(box, IDYES);
  app.WaitUntilIdle();

  EXPECT_TRUE(app.OpenBoxes().empty());
  EXPECT_EQ(ReadBytes(kDefaultPath), kSaveRewritten);
  EXPECT_EQ(ReadBytes(kDefaultBackup), kSave);
  EXPECT_EQ(app.LogLines(), Ended(SaveLog(kDefaultPath)));
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"2");
  ExpectAllEnabled(app);
  EXPECT_FALSE(IsControl(app, app.Focus()));
}

TEST(RunTest, NoLeavesEverythingAsItWas) {
  TempFolder folder;
  WriteBytes(folder.File(L"world.scp"), kSave);
  AppProcess app;
  SetText(app.controls().FilePath, folder.File(L"world.scp"));
  PostClick(app.controls().StartB);
  app.Answer(app.WaitForBox(), IDNO);
  app.WaitUntilIdle();

  EXPECT_TRUE(app.OpenBoxes().empty());
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"world.scp"}));
  EXPECT_EQ(ReadBytes(folder.File(L"world.scp")), kSave);
  EXPECT_EQ(TextOf(app.controls().ProgressInfo), L"");
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"0");
  ExpectAllEnabled(app);
}

struct UnopenablePath {
  const char* name;
  TestPath path;
};

void PrintTo(const UnopenablePath& path, std::ostream* out) { *out << path.name; }

class OpenFailureTest : public testing::TestWithParam<UnopenablePath> {};

TEST_P(OpenFailureTest, ShowsFileNotFoundAndTouchesNothing) {
  TempFolder folder;  // also the program's current folder, where an empty path would point
  WriteBytes(folder.File(L"world.scp"), kSave);
  WriteBytes(folder.File(L".bak"), "kept");
  const std::vector<std::string> names_before = folder.Names();
  const std::wstring path = folder.WidePath(GetParam().path);
  AppProcess app(folder.path());
  SetText(app.controls().FilePath, path);

  const std::optional<MessageBoxView> box = app.Run();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->caption, L"Ошибка");
  EXPECT_EQ(box->text, L"Файл не найден");
  EXPECT_EQ(box->buttons, std::vector<int>{IDOK});
  EXPECT_FALSE(box->has_icon);
  EXPECT_EQ(box->owner, nullptr);
  // While the box is open the run is still on: its controls, labels included, stay disabled.
  for (auto& [name, control] : RunControlsWithLabels(app.controls())) {
    EXPECT_FALSE(::IsWindowEnabled(control)) << name << " is enabled while the box is open";
  }
  EXPECT_TRUE(::IsWindowEnabled(app.main()));

  app.Answer(*box, IDOK);
  app.WaitUntilIdle();
  EXPECT_TRUE(app.OpenBoxes().empty());
  ExpectAllEnabled(app);
  EXPECT_EQ(TextOf(app.controls().ProgressInfo), L"");
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"0");
  EXPECT_EQ(TextOf(app.controls().FilePath), path);
  EXPECT_EQ(folder.Names(), names_before);
  EXPECT_EQ(ReadBytes(folder.File(L".bak")), "kept");
  EXPECT_FALSE(IsControl(app, app.Focus()));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OpenFailureTest,
    testing::Values(UnopenablePath{"MissingFile", InFolder("absent.scp")},
                    UnopenablePath{"MissingFolder", InFolder("absent\\world.scp")},
                    UnopenablePath{"OneSpace", Typed(" ")}, UnopenablePath{"Empty", Typed("")}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct RefusedSave {
  const char* name;
  std::string bytes;
  const wchar_t* message;
};

void PrintTo(const RefusedSave& save, std::ostream* out) { *out << save.name; }

class RefusedSaveTest : public testing::TestWithParam<RefusedSave> {};

// A save the rewrite would mangle is refused with a box of its own; the file and its old backup
// stay as they were, and the counter as it was.
TEST_P(RefusedSaveTest, ShowsWhyAndLeavesFileAndBackup) {
  const RefusedSave& save = GetParam();
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, save.bytes);
  WriteBytes(folder.File(L"world.bak"), "old backup");
  AppProcess app;
  SetText(app.controls().FilePath, path);

  const std::optional<MessageBoxView> box = app.Run();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->caption, L"Ошибка");
  EXPECT_EQ(box->text, save.message);
  EXPECT_EQ(box->buttons, std::vector<int>{IDOK});
  EXPECT_FALSE(box->has_icon);
  app.Answer(*box, IDOK);
  app.WaitUntilIdle();

  ExpectAllEnabled(app);
  EXPECT_EQ(app.LogLines(), Ended({OpenedLine(path), save.message}));
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"0");
  EXPECT_TRUE(ReadBytes(path) == save.bytes) << "the file was changed";
  EXPECT_EQ(ReadBytes(folder.File(L"world.bak")), "old backup");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"world.bak", "world.scp"}));
}

// kSave in UTF-16 LE after its byte-order mark.
std::string Utf16Save() {
  std::string text = "\xFF\xFE";
  for (const char c : std::string_view(kSave)) {
    text += c;
    text += '\0';
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Saves, RefusedSaveTest,
    testing::Values(RefusedSave{"Utf16", Utf16Save(),
                                L"Файл записан в кодировке UTF-16, а программа переписывает только "
                                L"однобайтовый текст. Файл оставлен без изменений."},
                    RefusedSave{"LoneCrBreaks", "[WORLD 1]\rTIMER=500\rEND\r",
                                L"Строки файла разделены одиночными символами CR, а такие переводы "
                                L"строк программа не сохраняет. Файл оставлен без изменений."}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct ConversionCase {
  const char* name;
  const wchar_t* threshold;
  const char* file;
  const wchar_t* message;
  Lines log_after_search;
  const wchar_t* total;
};

void PrintTo(const ConversionCase& test, std::ostream* out) { *out << test.name; }

class ConversionErrorTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionErrorTest, ShowsTheErrorLeavesTheFileAndGoesOn) {
  const ConversionCase& test = GetParam();
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, test.file);
  AppProcess app;
  SetText(app.controls().FilePath, path);
  SetText(app.controls().ChLineFrom, test.threshold);

  const std::optional<MessageBoxView> box = app.Run();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->caption, L"Tervane line changer");
  EXPECT_EQ(box->text, test.message);
  EXPECT_EQ(box->buttons, std::vector<int>{IDOK});
  EXPECT_TRUE(box->has_icon);
  EXPECT_FALSE(::IsWindowEnabled(app.main())) << "the error box is modal to the program";
  // The run has already ended and cleaned up before the error is shown.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"world.scp"});
  EXPECT_EQ(ReadBytes(path), test.file);

  app.Answer(*box, IDOK);
  app.WaitUntilIdle();
  EXPECT_TRUE(app.OpenBoxes().empty());
  ExpectAllEnabled(app);
  Lines log{OpenedLine(path), kSearchLine};
  log.insert(log.end(), test.log_after_search.begin(), test.log_after_search.end());
  EXPECT_EQ(app.LogLines(), Ended(log));
  EXPECT_EQ(TextOf(app.controls().TotalCh), test.total);

  // The program goes on: a run that matches nothing now ends without a box.
  SetText(app.controls().ChLineOn, L"NONE");
  EXPECT_FALSE(app.Run().has_value());
  log.insert(log.end(), {OpenedLine(path), kSearchLine});
  EXPECT_EQ(app.LogLines(), Ended(log));
}

INSTANTIATE_TEST_SUITE_P(Texts, ConversionErrorTest,
                         testing::Values(ConversionCase{"Threshold",
                                                        L"abc",
                                                        "A=1\r\nTIMER=500\r\n",
                                                        L"'abc' is not a valid integer value.",
                                                        {FoundLine(L"TIMER", 2, L"500")},
                                                        L"0"},
                                         // The replacement counted before the error was
                                         // never written: the count shows 0 again.
                                         ConversionCase{
                                             "ValueWithTrailingSpace",
                                             L"100",
                                             "TIMER=500\r\nTIMER=500 \r\nB=2\r\n",
                                             L"'500 ' is not a valid integer value.",
                                             {FoundLine(L"TIMER", 1, L"500"), ChangedLine(L"1"),
                                              FoundLine(L"TIMER", 2, L"500 ")},
                                             L"0"},
                                         ConversionCase{"EmptyValue",
                                                        L"100",
                                                        "TIMER=\r\n",
                                                        L"'' is not a valid integer value.",
                                                        {FoundLine(L"TIMER", 1, L"")},
                                                        L"0"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The second run finds nothing above the threshold: it changes no byte, so the backup keeps the
// original, and its count is its own 0. A run between them that cannot even begin shows the count
// from before it again.
TEST(RunTest, SecondRunThatChangesNothingKeepsTheBackupAndCountsZero) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, "TIMER=500\nTIMER=300");
  AppProcess app;
  SetText(app.controls().FilePath, path);

  ASSERT_FALSE(app.Run().has_value());
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"2");
  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\nTIMER=1\r\n");

  SetText(app.controls().FilePath, folder.File(L"missing.scp"));
  const std::optional<MessageBoxView> box = app.Run();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, L"Файл не найден");
  app.Answer(*box, IDOK);
  app.WaitUntilIdle();
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"2");

  SetText(app.controls().FilePath, path);
  ASSERT_FALSE(app.Run().has_value());
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"0");
  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\nTIMER=1\r\n");
  EXPECT_EQ(ReadBytes(folder.File(L"world.bak")), "TIMER=500\nTIMER=300");
  EXPECT_EQ(app.LogLines(),
            Ended({OpenedLine(path), kSearchLine, FoundLine(L"TIMER", 1, L"500"), ChangedLine(L"1"),
                   FoundLine(L"TIMER", 2, L"300"), ChangedLine(L"1"), OpenedLine(path), kSearchLine,
                   FoundLine(L"TIMER", 1, L"1"), FoundLine(L"TIMER", 2, L"1")}));
}

// Before a run the window warns, as the command line does, of the files that share the save's
// backup and of the save's other names (hard links), which keep the former content.
TEST(RunTest, WarnsOfASharedBackupAndOfOtherNames) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, "TIMER=500\r\n");
  WriteBytes(folder.File(L"world.cfg"), "A=1\r\n");
  ASSERT_TRUE(::CreateHardLinkW(folder.File(L"link.scp").c_str(), path.c_str(), nullptr));
  AppProcess app;
  SetText(app.controls().FilePath, path);

  ASSERT_FALSE(app.Run().has_value());

  const std::vector<std::wstring> log = app.LogLines();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0],
            L"Внимание: резервную копию world.bak ведёт и другой файл рядом: world.cfg. Запуск на "
            L"одном из них заменяет резервную копию другого.");
  EXPECT_EQ(log[1],
            L"Внимание: у файла есть другие имена (жёсткие ссылки): 1. Они сохранят прежнее "
            L"содержимое, новое получит только это имя.");
  EXPECT_EQ(log[2], OpenedLine(path));
  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\n");
  EXPECT_EQ(ReadBytes(folder.File(L"link.scp")), "TIMER=500\r\n");
}

// A character that the save's code page has no byte for is refused, field by field, before
// anything is touched: a look-alike or a "?" in its place would change the save without a word.
TEST(RunTest, CharacterTheSaveCannotHoldIsRefusedWithItsField) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, kSave);
  AppProcess app;
  SetText(app.controls().FilePath, path);
  const struct {
    HWND field;
    const wchar_t* typed;
    const wchar_t* name;
  } cases[] = {{app.controls().ChLineOn, L"TIMER\u4E2D", L"Ищем"},
               {app.controls().ChLineFrom, L"1\u03A900", L"Если значение больше"},
               {app.controls().ChLineTo, L"\u4E2D1", L"Заменяем на"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring before = TextOf(c.field);
    SetText(c.field, c.typed);
    const std::optional<MessageBoxView> box = app.Run();
    ASSERT_TRUE(box.has_value());
    const std::wstring character =
        std::wstring(c.typed).find(L'\u4E2D') != std::wstring::npos ? L"\u4E2D" : L"\u03A9";
    EXPECT_EQ(box->text, std::wstring(L"В поле «") + c.name + L"» стоит символ «" + character +
                             L"», которого нет в кодировке файла. Файл оставлен без изменений.");
    app.Answer(*box, IDOK);
    app.WaitUntilIdle();
    SetText(c.field, before);
  }
  EXPECT_EQ(ReadBytes(path), kSave);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"world.scp"}));
  EXPECT_EQ(app.LogLines(), Ended({}));
  ExpectAllEnabled(app);
}

TEST(RunTest, FailedRunShowsTheCountFromBeforeItAndKeepsItsLogLines) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, "TIMER=500\r\nTIMER=300\r\n");
  AppProcess app;
  SetText(app.controls().FilePath, path);
  ASSERT_FALSE(app.Run().has_value());
  ASSERT_EQ(TextOf(app.controls().TotalCh), L"2");

  // One replacement is counted, then a value that is no number ends the run: the file is left as
  // it was, so the count of the run before comes back, not 0 and not this run's 1.
  constexpr char kFailing[] = "TIMER=700\r\nTIMER=x\r\n";
  WriteBytes(path, kFailing);
  const std::optional<MessageBoxView> box = app.Run();
  ASSERT_TRUE(box.has_value()) << "no error box for the value x";
  EXPECT_EQ(box->text, L"'x' is not a valid integer value.");
  app.Answer(*box, IDOK);
  app.WaitUntilIdle();

  EXPECT_EQ(TextOf(app.controls().TotalCh), L"2");
  EXPECT_EQ(ReadBytes(path), kFailing);
  EXPECT_EQ(
      app.LogLines(),
      Ended({OpenedLine(path), kSearchLine, FoundLine(L"TIMER", 1, L"500"), ChangedLine(L"1"),
             FoundLine(L"TIMER", 2, L"300"), ChangedLine(L"1"), OpenedLine(path), kSearchLine,
             FoundLine(L"TIMER", 1, L"700"), ChangedLine(L"1"), FoundLine(L"TIMER", 2, L"x")}));
  ExpectAllEnabled(app);
}

TEST(RunTest, LogLinesFollowTextTypedIntoTheLog) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, "A=1\r\n");
  AppProcess app;
  SetText(app.controls().FilePath, path);
  SetText(app.controls().ProgressInfo, L"typed by hand");

  ASSERT_FALSE(app.Run().has_value());
  EXPECT_EQ(app.LogLines(), Ended({L"typed by hand", OpenedLine(path), kSearchLine}));
}

TEST(RunTest, LargeRunShowsEveryLineAndTheExactCount) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  std::string file;
  for (int i = 1; i <= 3000; ++i) file += "TIMER=" + std::to_string(i % 3 == 0 ? 50 : 500) + "\r\n";
  WriteBytes(path, file);
  AppProcess app;
  SetText(app.controls().FilePath, path);

  ASSERT_FALSE(app.Run().has_value());
  const Lines log = app.LogLines();
  ASSERT_EQ(log.size(), 2u + 3000u + 2000u + 1u);
  EXPECT_EQ(log[2], FoundLine(L"TIMER", 1, L"500"));
  EXPECT_EQ(log[3], ChangedLine(L"1"));
  EXPECT_EQ(log[log.size() - 2], FoundLine(L"TIMER", 3000, L"50"));
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"2000");
}

constexpr wchar_t kWaitingLine[] = L"Файл занят другим запуском программы, ждём...";

// Clicks Start, answers Yes and returns once the log shows line: the run has got there.
void StartRunUntilLogLine(AppProcess& app, const std::wstring& line) {
  PostClick(app.controls().StartB);
  app.Answer(app.WaitForBox(), IDYES);
  ASSERT_TRUE(WaitUntil([&] {
    const Lines log = app.LogLines();
    return std::find(log.begin(), log.end(), line) != log.end();
  })) << "the run did not log "
      << testing::PrintToString(line);
}

// A save of many matching lines: a rewrite that changes every one of them.
std::string ManyTimersSave() {
  std::string file;
  for (int i = 1; i <= 3000; ++i) file += "TIMER=" + std::to_string(500 + i) + "\r\n";
  return file;
}

std::string ManyTimersRewritten() {
  std::string file;
  for (int i = 1; i <= 3000; ++i) file += "TIMER=1\r\n";
  return file;
}

// Clicks Start, answers Yes and returns once the run waits for the claim held on the save: the run
// is on, and has changed nothing yet.
void StartHeldRun(AppProcess& app) {
  StartRunUntilLogLine(app, kWaitingLine);
  ASSERT_FALSE(::IsWindowEnabled(app.controls().StartB));
}

// A run in the window on a save of many matching lines, held at a known point: it waits, looking
// at its queue, for another run's claim on the save until the test lets go of it.
class HeldRunTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(path_, save_);
    claim_.emplace(path_);
    ASSERT_TRUE(claim_->held());
    SetText(app_.controls().FilePath, path_);
    StartHeldRun(app_);
  }

  TempFolder folder_;
  const std::wstring path_ = folder_.File(L"world.scp");
  const std::string save_ = ManyTimersSave();
  std::optional<HeldClaim> claim_;
  AppProcess app_;
};

TEST_F(HeldRunTest, KeysDuringARunReachNoControlNotEvenAfterIt) {
  ASSERT_TRUE(app_.BringToForeground());

  // After the run, Tab would focus StartB and Space press it, starting another run.
  TypeKey(VK_TAB);
  TypeKey(VK_SPACE);
  claim_->Release();
  app_.WaitUntilIdle();
  EXPECT_EQ(TextOf(app_.controls().TotalCh), L"3000");

  // Keys left waiting would be taken within moments of the run's end.
  EXPECT_FALSE(WaitUntil([&] { return !app_.OpenBoxes().empty(); }, 2000))
      << "keys typed during the run started another";
  EXPECT_FALSE(IsControl(app_, app_.Focus())) << "a key typed during the run focused a control";
}

enum class CloseRequest { kPostedCloseCommand, kSentCloseMessage };

std::string CloseRequestName(CloseRequest request) {
  return request == CloseRequest::kPostedCloseCommand ? "PostedCloseCommand" : "SentCloseMessage";
}

void PrintTo(CloseRequest request, std::ostream* out) { *out << CloseRequestName(request); }

class CloseDuringRunTest : public HeldRunTest, public testing::WithParamInterface<CloseRequest> {};

TEST_P(CloseDuringRunTest, ClosesTheWindowOnlyAfterTheRun) {
  if (GetParam() == CloseRequest::kPostedCloseCommand) {
    // The close button, Alt+F4 and the task bar's Close come this way.
    ::PostMessageW(app_.main(), WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    // Another program may send it; the run takes sent messages when it looks at its queue.
    DWORD_PTR result = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(app_.main(), WM_CLOSE, 0, 0, SMTO_BLOCK, 60000, &result))
        << "the run did not take the sent WM_CLOSE";
  }
  // The run goes on waiting; the window stays until it has ended.
  EXPECT_FALSE(app_.WaitForExit(500).has_value()) << "the window closed in the middle of the run";
  claim_->Release();
  EXPECT_EQ(app_.WaitForExit(120000), std::optional<DWORD>(0));

  // The run went to its end before the window closed: the whole file is rewritten.
  EXPECT_TRUE(SameBytes(ReadBytes(path_), ManyTimersRewritten()));
  EXPECT_TRUE(SameBytes(ReadBytes(folder_.File(L"world.bak")), save_));
}

INSTANTIATE_TEST_SUITE_P(Requests, CloseDuringRunTest,
                         testing::Values(CloseRequest::kPostedCloseCommand,
                                         CloseRequest::kSentCloseMessage),
                         [](const auto& param_info) { return CloseRequestName(param_info.param); });

// A log-off or shut-down before a run's swap: a run ended anywhere there leaves the file as it
// was, so the program agrees; the run stops at its next safe point, and the window closes itself
// without a box, so that the system can go on.
using EndSessionBeforeSwapTest = HeldRunTest;

TEST_F(EndSessionBeforeSwapTest, AgreesAndTheRunStopsWhereTheFileIsSafe) {
  DWORD_PTR agreed = FALSE;
  ASSERT_TRUE(::SendMessageTimeoutW(app_.main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                    SMTO_BLOCK, 60000, &agreed))
      << "the run did not take the sent WM_QUERYENDSESSION";
  EXPECT_EQ(agreed, static_cast<DWORD_PTR>(TRUE));
  EXPECT_EQ(app_.WaitForExit(120000), std::optional<DWORD>(0));
  claim_->Release();

  EXPECT_TRUE(SameBytes(ReadBytes(path_), save_));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"world.scp"});
}

// A game that holds its save open, as one that is running does, without letting others delete
// it: the run reads the save, and its swap waits for the game.
class GameHoldingTheSave {
 public:
  explicit GameHoldingTheSave(const std::wstring& path)
      : path_(path),
        file_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {}
  bool holds() const { return static_cast<bool>(file_); }
  // Saves bytes over the save, as the game does before it lets go.
  bool Save(std::string_view bytes) const {
    const UniqueFile writer(::CreateFileW(path_.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          TRUNCATE_EXISTING, 0, nullptr));
    DWORD written = 0;
    return writer &&
           ::WriteFile(writer.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
  }
  void LetGo() { file_.reset(); }

 private:
  std::wstring path_;
  UniqueFile file_;
};

// Dates the file's last write an hour back, as a save that a player's game wrote well before the
// run. A save written moments before, the run reads once more before its swap, to compare its
// content: a second program's write then meets the run's read, and may be refused.
void WrittenAnHourAgo(const std::wstring& path) {
  const UniqueFile file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{};
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  time.QuadPart -= 3600ull * 10'000'000ull;
  FILETIME hour_ago{time.LowPart, time.HighPart};
  ASSERT_TRUE(file && ::SetFileTime(file.get(), nullptr, nullptr, &hour_ago));
}

// Clicks Start, answers Yes and returns once the run waits for another program that holds held.
void StartRunThatWaitsForProgram(AppProcess& app, const std::wstring& held) {
  StartRunUntilLogLine(app, L"Файл занят другой программой, ждём: " + held);
}

// While the swap waits, the window answers the system as a live window does; a log-off then is
// refused, with a reason, until the run has put everything back, which it does at once.
TEST(EndSessionDuringRunTest, InsideTheSwapRefusesUntilTheRunHasPutTheFileBack) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  const std::string save = ManyTimersSave();
  WriteBytes(path, save);
  GameHoldingTheSave game(path);
  ASSERT_TRUE(game.holds());
  AppProcess app;
  SetText(app.controls().FilePath, path);
  StartRunThatWaitsForProgram(app, path);

  // The system calls a window that has not looked at its queue for 5 s hung.
  DWORD_PTR result = 0;
  EXPECT_TRUE(::SendMessageTimeoutW(app.main(), WM_NULL, 0, 0, SMTO_BLOCK, 5000, &result))
      << "the window did not answer while the run waited";
  DWORD_PTR agreed = TRUE;
  ASSERT_TRUE(::SendMessageTimeoutW(app.main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                    SMTO_BLOCK, 60000, &agreed));
  EXPECT_EQ(agreed, static_cast<DWORD_PTR>(FALSE)) << "agreed to end inside the swap";
  EXPECT_EQ(app.WaitForExit(120000), std::optional<DWORD>(0));
  game.LetGo();

  EXPECT_TRUE(SameBytes(ReadBytes(path), save));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"world.scp"});
}

// The game saves while the swap waits for it, and lets go: its newer save stays at its name and
// never becomes the backup; the old backup stays as it was.
TEST(RunTest, SaveWrittenWhileTheSwapWaitsStaysAndTheBackupIsKept) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, ManyTimersSave());
  WrittenAnHourAgo(path);
  WriteBytes(folder.File(L"world.bak"), "old backup\r\n");
  GameHoldingTheSave game(path);
  ASSERT_TRUE(game.holds());
  AppProcess app;
  SetText(app.controls().FilePath, path);
  StartRunThatWaitsForProgram(app, path);

  constexpr char kNewerSave[] = "[WORLD 1]\r\nTIMER=900\r\nSAVED=AGAIN\r\n";
  ASSERT_TRUE(game.Save(kNewerSave));
  game.LetGo();
  app.WaitUntilIdle();
  const std::vector<HWND> boxes = app.OpenBoxes();
  ASSERT_EQ(boxes.size(), 1u) << "no box said that the file changed";
  const MessageBoxView box = DescribeBox(boxes.front());
  EXPECT_EQ(box.text,
            L"Файл изменён другой программой во время работы. Файл оставлен таким, каким его "
            L"оставила та программа.");
  app.Answer(box, IDOK);

  EXPECT_EQ(ReadBytes(path), kNewerSave);
  EXPECT_EQ(ReadBytes(folder.File(L"world.bak")), "old backup\r\n");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"world.bak", "world.scp"}));
}

// A scanner holds the old backup for a moment, sharing nothing: the run waits for it, saying so,
// and then works as usual.
TEST(RunTest, OldBackupHeldForAMomentIsWaitedFor) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  const std::wstring backup = folder.File(L"world.bak");
  WriteBytes(path, kSave);
  WriteBytes(backup, "old backup\r\n");
  UniqueFile scanner(
      ::CreateFileW(backup.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(scanner);
  AppProcess app;
  SetText(app.controls().FilePath, path);
  StartRunThatWaitsForProgram(app, backup);
  scanner.reset();
  app.WaitUntilIdle();

  EXPECT_TRUE(app.OpenBoxes().empty());
  EXPECT_EQ(ReadBytes(path), kSaveRewritten);
  EXPECT_EQ(ReadBytes(backup), kSave);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"world.bak", "world.scp"}));
}

}  // namespace
}  // namespace tervane::window_test

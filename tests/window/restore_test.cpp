// The backup put back from the window's system menu, as a player does it: the question, the swap
// of the save and its backup, which a second time undoes, the refusal of a shared backup; and what
// the runs before it kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_driver.h"
#include "expected_log.h"

namespace tervane::window_test {
namespace {

using Lines = std::vector<std::wstring>;

// The system menu's command, as the program appends it.
constexpr UINT kRestoreCommand = 0x0010;
constexpr wchar_t kRestoreQuestion[] =
    L"Файл и его резервная копия поменяются местами: файл снова станет таким, каким был до "
    L"последнего запуска, а его нынешнее содержимое станет резервной копией. Повторное "
    L"возвращение отменит это. Продолжить?";

constexpr char kSave[] = "TIMER=500\r\nGOLD=900\r\n";
constexpr char kRewritten[] = "TIMER=1\r\nGOLD=900\r\n";

std::wstring RestoringLine(std::wstring_view backup) {
  return L"Восстановление из резервной копии: " + std::wstring(backup) + L"...";
}
constexpr wchar_t kRestoredLine[] = L"Файл и резервная копия поменялись местами.";

// Chooses the restore in the system menu and returns its question.
MessageBoxView AskToRestore(const AppProcess& app) {
  ::PostMessageW(app.main(), WM_SYSCOMMAND, kRestoreCommand, 0);
  return app.WaitForBox();
}

// Opened as Alt+Space opens it, the system menu's last item is the restore: Up from the first item
// reaches it, and Enter chooses it.
TEST(RestoreTest, SystemMenuOffersTheRestoreAsItsLastItem) {
  AppProcess app;
  ASSERT_TRUE(app.BringToForeground());
  ::PostMessageW(app.main(), WM_SYSCOMMAND, SC_KEYMENU, L' ');
  ASSERT_TRUE(WaitUntil([] {
    HWND menu = ::FindWindowW(L"#32768", nullptr);
    return menu && ::IsWindowVisible(menu);
  })) << "the system menu did not open";
  TypeKey(VK_UP);
  TypeKey(VK_RETURN);

  const MessageBoxView question = app.WaitForBox();

  EXPECT_EQ(question.text, kRestoreQuestion);
  app.Answer(question, IDNO);
  app.WaitUntilIdle();
  EXPECT_EQ(TextOf(app.controls().ProgressInfo), L"");
}

TEST(RestoreTest, PutsTheBackupBackAndASecondTimeUndoesIt) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  const std::wstring backup = folder.File(L"world.bak");
  WriteBytes(path, kSave);
  AppProcess app;
  SetText(app.controls().FilePath, path);
  ASSERT_FALSE(app.Run().has_value());
  ASSERT_EQ(TextOf(app.controls().TotalCh), L"1");

  const MessageBoxView question = AskToRestore(app);

  EXPECT_EQ(question.caption, L"Предупреждение");
  EXPECT_EQ(question.text, kRestoreQuestion);
  EXPECT_EQ(question.buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(question.default_button, IDYES);
  app.Answer(question, IDYES);
  app.WaitUntilIdle();
  EXPECT_TRUE(app.OpenBoxes().empty());
  EXPECT_EQ(ReadBytes(path), kSave);
  EXPECT_EQ(ReadBytes(backup), kRewritten);
  EXPECT_EQ(TextOf(app.controls().TotalCh), L"0");

  app.Answer(AskToRestore(app), IDYES);
  app.WaitUntilIdle();
  EXPECT_EQ(ReadBytes(path), kRewritten);
  EXPECT_EQ(ReadBytes(backup), kSave);
  const Lines log = app.LogLines();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(Lines(log.end() - 5, log.end()), (Lines{RestoringLine(backup), kRestoredLine,
                                                    RestoringLine(backup), kRestoredLine, L""}));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"world.bak", "world.scp"}));

  // No leaves everything as it is.
  app.Answer(AskToRestore(app), IDNO);
  app.WaitUntilIdle();
  EXPECT_EQ(ReadBytes(path), kRewritten);
  EXPECT_EQ(app.LogLines().size(), log.size());
}

TEST(RestoreTest, BackupThatAnotherFileSharesIsRefused) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, kRewritten);
  WriteBytes(folder.File(L"world.cfg"), "other");
  WriteBytes(folder.File(L"world.bak"), "world.cfg's former content");
  AppProcess app;
  SetText(app.controls().FilePath, path);

  app.Answer(AskToRestore(app), IDYES);
  const MessageBoxView refusal = app.WaitForBox();

  EXPECT_EQ(refusal.caption, L"Ошибка");
  EXPECT_EQ(refusal.text,
            L"Резервную копию world.bak ведёт и другой файл рядом: world.cfg. В ней может быть его "
            L"содержимое, поэтому файл не возвращён. Файл оставлен без изменений.");
  app.Answer(refusal, IDOK);
  app.WaitUntilIdle();
  EXPECT_EQ(ReadBytes(path), kRewritten);
  EXPECT_EQ(ReadBytes(folder.File(L"world.bak")), "world.cfg's former content");
  EXPECT_EQ(TextOf(app.controls().ProgressInfo), L"");
}

// Two runs with other settings: the second replaced the backup, which holds the original, and kept
// it in the folder beside the save.
TEST(RunTest, TwoRunsWithOtherSettingsKeepTheOriginal) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, kSave);
  AppProcess app;
  SetText(app.controls().FilePath, path);
  ASSERT_FALSE(app.Run().has_value());
  SetText(app.controls().ChLineOn, L"GOLD");
  ASSERT_FALSE(app.Run().has_value());

  EXPECT_EQ(ReadBytes(path), "TIMER=1\r\nGOLD=1\r\n");
  EXPECT_EQ(ReadBytes(folder.File(L"world.bak")), kRewritten);
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(folder.File(L"world backups\\0001 *.bak").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  ::FindClose(search);
  EXPECT_EQ(ReadBytes(folder.File(L"world backups\\") + found.cFileName), kSave);
}

// A key typed in small letters matches no line: the log says so before the run, which goes on.
TEST(RunTest, KeyInSmallLettersIsToldBeforeTheRun) {
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  WriteBytes(path, kSave);
  AppProcess app;
  SetText(app.controls().FilePath, path);
  SetText(app.controls().ChLineOn, L"timer");

  ASSERT_FALSE(app.Run().has_value());

  const Lines log = app.LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0],
            L"Внимание: ключи сравниваются заглавными буквами, поэтому «timer» не совпадёт ни с "
            L"одной строкой; наберите «TIMER».");
  EXPECT_EQ(log[1], OpenedLine(path));
  EXPECT_EQ(ReadBytes(path), kSave);
}

}  // namespace
}  // namespace tervane::window_test

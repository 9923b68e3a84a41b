// The keyboard: the focus at start, the tab order, Enter and Space on Start, Enter in the log, and
// where the focus is after a run.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "app_driver.h"

namespace tervane::window_test {
namespace {

// Types a key into the program, as a person at the keyboard would.
void PressKey(const AppProcess& app, WORD key) {
  if (!app.BringToForeground()) throw std::runtime_error("the window does not come to the front");
  TypeKey(key);
}

TEST(KeyboardTest, TabWalksTheControlsInTabOrder) {
  AppProcess app;
  const Controls& c = app.controls();
  ASSERT_EQ(app.Focus(), c.StartB);
  const std::vector<HWND> order = {c.FilePath,   c.ChLineOn,     c.ChLineTo, c.QuitB,
                                   c.ChLineFrom, c.ProgressInfo, c.StartB};
  for (std::size_t i = 0; i < order.size(); ++i) {
    PressKey(app, VK_TAB);
    ASSERT_TRUE(app.WaitForFocus(order[i])) << "Tab number " << i + 1 << " went elsewhere";
  }
  EXPECT_TRUE(app.OpenBoxes().empty());
}

class StartKeyTest : public testing::TestWithParam<WORD> {};

TEST_P(StartKeyTest, KeyOnStartAtStartOpensTheConfirmation) {
  AppProcess app;
  ASSERT_EQ(app.Focus(), app.controls().StartB);
  PressKey(app, GetParam());
  const MessageBoxView box = app.WaitForBox();
  EXPECT_EQ(box.caption, L"Предупреждение");
  app.Answer(box, IDNO);
  app.WaitUntilIdle();
  EXPECT_EQ(TextOf(app.controls().ProgressInfo), L"");
}

INSTANTIATE_TEST_SUITE_P(Keys, StartKeyTest, testing::Values(WORD{VK_RETURN}, WORD{VK_SPACE}),
                         [](const auto& param_info) {
                           return std::string(param_info.param == VK_RETURN ? "Enter" : "Space");
                         });

TEST(KeyboardTest, AfterARunNoControlHasTheFocusUntilTab) {
  TempFolder folder;
  WriteBytes(folder.File(L"world.scp"), "TIMER=500\r\n");
  AppProcess app;
  SetText(app.controls().FilePath, folder.File(L"world.scp"));
  ASSERT_FALSE(app.Run().has_value());

  HWND focus = app.Focus();
  EXPECT_TRUE(focus == nullptr || focus == app.main()) << "a control has the focus";
  PressKey(app, VK_RETURN);
  PressKey(app, VK_SPACE);
  // Keys are taken in order: once Tab has moved the focus, Enter and Space have been handled.
  PressKey(app, VK_TAB);
  ASSERT_TRUE(app.WaitForFocus(app.controls().StartB));
  app.WaitUntilIdle();
  EXPECT_TRUE(app.OpenBoxes().empty()) << "Enter or Space started something";
}

TEST(KeyboardTest, EnterInTheLogStartsANewLine) {
  AppProcess app;
  const Controls& c = app.controls();
  for (HWND next : {c.FilePath, c.ChLineOn, c.ChLineTo, c.QuitB, c.ChLineFrom, c.ProgressInfo}) {
    PressKey(app, VK_TAB);
    ASSERT_TRUE(app.WaitForFocus(next));
  }
  PressKey(app, VK_RETURN);
  PressKey(app, VK_TAB);
  ASSERT_TRUE(app.WaitForFocus(app.controls().StartB));
  EXPECT_EQ(TextOf(app.controls().ProgressInfo), L"\r\n");
  EXPECT_TRUE(app.OpenBoxes().empty());
}

}  // namespace
}  // namespace tervane::window_test

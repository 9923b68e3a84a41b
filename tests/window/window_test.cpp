// The window as it opens, how it ends, and what the program file carries.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app_driver.h"

namespace tervane::window_test {
namespace {

TEST(StartTest, WindowOpensCentredWithItsDefaultsAndStartFocused) {
  AppProcess app;
  const Controls& c = app.controls();
  EXPECT_EQ(TextOf(app.main()), L"Tervane line changer");
  EXPECT_EQ(TextOf(c.StartB), L"Начать");
  EXPECT_EQ(TextOf(c.QuitB), L"Выход");
  EXPECT_EQ(TextOf(c.FilePath), L"C:\\tervane\\save\\tervaneworld.scp");
  EXPECT_EQ(TextOf(c.ChLineOn), L"TIMER");
  EXPECT_EQ(TextOf(c.ChLineFrom), L"100");
  EXPECT_EQ(TextOf(c.ChLineTo), L"1");
  EXPECT_EQ(TextOf(c.ProgressInfo), L"");
  EXPECT_EQ(TextOf(c.TotalCh), L"0");
  ASSERT_NE(c.title, nullptr);
  EXPECT_FALSE(TextOf(c.title).empty());
  // TMain::Show passes StartB to DialogFocus::Remember before it shows the window, so the first
  // activation puts the focus there and not on the window itself.
  EXPECT_EQ(app.Focus(), c.StartB);
  for (auto [name, control] : RunControlsWithLabels(c)) {
    EXPECT_TRUE(::IsWindowEnabled(control)) << name << " is disabled";
  }

  const LONG style = ::GetWindowLongW(app.main(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);

  RECT frame{};
  ::GetWindowRect(app.main(), &frame);
  RECT desktop{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
  // Centring halves the spare room in whole pixels, so the two gaps may differ by 1: a frame 389
  // wide in a work area 1920 wide leaves 1531, split into 765 and 766.
  EXPECT_NEAR(frame.left - desktop.left, desktop.right - frame.right, 1);
  EXPECT_NEAR(frame.top - desktop.top, desktop.bottom - frame.bottom, 1);
}

TEST(StartTest, LabelsAndCounterAreChildWindowsThatToolsCanRead) {
  AppProcess app;
  const Controls& c = app.controls();
  // A screen reader names a field by the label in front of it; FindControls found each that way.
  for (HWND control :
       {c.FilePath, c.ChLineOn, c.ChLineFrom, c.ChLineTo, c.TotalCh, c.info2, c.title}) {
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(::IsWindowVisible(control));
  }
  EXPECT_EQ(TextOf(c.info2), L"Всего изменено:");
}

enum class CloseBy { kQuitButton, kCloseCommand, kCloseMessage };

// Serves both the printed value and the suffix of the test's name, where GoogleTest accepts only
// letters, digits and underscores and needs each name to be different.
std::string CloseByName(CloseBy way) {
  switch (way) {
    case CloseBy::kQuitButton:
      return "QuitButton";
    case CloseBy::kCloseCommand:
      return "CloseCommand";
    case CloseBy::kCloseMessage:
      return "CloseMessage";
  }
  return "?";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CloseBy.
void PrintTo(CloseBy way, std::ostream* out) { *out << CloseByName(way); }

class CloseTest : public testing::TestWithParam<CloseBy> {};

// Each way ends in WM_CLOSE: the button's handler sends it, and so does the system's default
// handling of SC_CLOSE. With no run going on, OnClose destroys the window, and OnDestroy posts the
// quit code 0 that the message loop returns.
TEST_P(CloseTest, EndsTheProgramWithoutAsking) {
  AppProcess app;
  switch (GetParam()) {
    case CloseBy::kQuitButton:
      PostClick(app.controls().QuitB);
      break;
    case CloseBy::kCloseCommand:  // the close button, Alt+F4 and the task-bar button's Close
      ::PostMessageW(app.main(), WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case CloseBy::kCloseMessage:
      ::PostMessageW(app.main(), WM_CLOSE, 0, 0);
      break;
  }
  EXPECT_EQ(app.WaitForExit(), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseTest,
                         testing::Values(CloseBy::kQuitButton, CloseBy::kCloseCommand,
                                         CloseBy::kCloseMessage),
                         [](const auto& param_info) { return CloseByName(param_info.param); });

TEST(StartTest, TaskBarButtonMinimisesAndRestores) {
  AppProcess app;
  // The task bar sends these commands; the window has no minimise button of its own.
  ::PostMessageW(app.main(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  // A posted message is handled later, in the program's own process, so the state is awaited
  // rather than read once.
  EXPECT_TRUE(WaitUntil([&] { return ::IsIconic(app.main()) != FALSE; }));
  ::PostMessageW(app.main(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(WaitUntil([&] { return !::IsIconic(app.main()); }));
  EXPECT_TRUE(::IsWindowVisible(app.main()));
}

// The bytes of one resource, or an empty string when the module has none of that type and name. A
// resource has no closing zero to rely on, so its length comes from SizeofResource; the copy stays
// valid after the module is freed.
std::string ResourceText(HMODULE module, const wchar_t* type, const wchar_t* name) {
  HRSRC found = ::FindResourceW(module, name, type);
  if (!found) return {};
  const char* data = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
  return std::string(data, ::SizeofResource(module, found));
}

TEST(ProgramFileTest, CarriesIconVersionAndManifest) {
  const std::wstring path = ProgramPath();
  // Mapped as data for its resources only, so none of the program's code runs; the handle must
  // outlive the ResourceText calls below.
  const UniqueModule module(::LoadLibraryExW(
      path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  ASSERT_TRUE(module);
  EXPECT_FALSE(ResourceText(module.get(), RT_GROUP_ICON, MAKEINTRESOURCEW(1)).empty());

  const std::string manifest =
      ResourceText(module.get(), RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
  // What Windows 7 to 8.1 read instead of PerMonitorV2: aware of the screen's dpi.
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
  EXPECT_NE(manifest.find("<longPathAware"), std::string::npos);
  // The assembly version in a manifest has four parts, so a project version of 1.2.3 is looked for
  // as 1.2.3.0.
  EXPECT_NE(manifest.find(std::string("version=\"") + TERVANE_VERSION_TEXT + ".0\""),
            std::string::npos);

  DWORD ignored = 0;
  // The size is 0 when the file has no version resource, and the check below then stops the test
  // before the buffer is used.
  std::vector<char> version(::GetFileVersionInfoSizeW(path.c_str(), &ignored));
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(
      ::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
  wchar_t* description = nullptr;
  UINT length = 0;
  // VerQueryValueW gives a pointer into the version buffer, so nothing is freed here and the
  // buffer must outlive the pointer's use.
  ASSERT_TRUE(::VerQueryValueW(version.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(&description), &length));
  EXPECT_EQ(std::wstring(description), L"Tervane line changer");
  // The project's version, which the command-line program and the packages carry too.
  const std::string narrow_version = TERVANE_VERSION_TEXT;
  // Widening char by char is right only for ASCII text, such as digits and dots.
  const std::wstring version_text(narrow_version.begin(), narrow_version.end());
  for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
    wchar_t* value = nullptr;
    ASSERT_TRUE(::VerQueryValueW(version.data(),
                                 (std::wstring(L"\\StringFileInfo\\040904B0\\") + name).c_str(),
                                 reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::wstring(value), version_text) << name;
  }
}

}  // namespace
}  // namespace tervane::window_test

// The window's layout at 96 dpi and larger settings: every control where the design puts it, all
// scaled alike, none overlapping another and none too small for its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_driver.h"
#include "gdi_support.h"
#include "window_font.h"

namespace tervane::window_test {
namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

// Sets the screen's dots per inch for programs started from now on; puts the old value back.
class ScreenDpi {
 public:
  // The old value has to be read before Set overwrites it. had_value_ keeps a missing value apart
  // from a stored one, so that the destructor deletes what was not there before.
  explicit ScreenDpi(DWORD dpi) {
    DWORD size = sizeof old_;
    had_value_ = ::RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", RRF_RT_REG_DWORD,
                                nullptr, &old_, &size) == ERROR_SUCCESS;
    Set(dpi);
  }
  // Runs on a skipped or failed test too, since GTEST_SKIP and the ASSERT macros leave the test by
  // a plain return.
  ~ScreenDpi() {
    if (had_value_) {
      Set(old_);
    } else {
      ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels");
    }
  }
  // A copy would put the old value back a second time, possibly while another setting is in force.
  ScreenDpi(const ScreenDpi&) = delete;
  ScreenDpi& operator=(const ScreenDpi&) = delete;

 private:
  static void Set(DWORD dpi) {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
  }

  DWORD old_ = 0;
  bool had_value_ = false;
};

// A control's rectangle in client pixels at 96 dpi, where the client area is 375 x 335. The member
// pointer lets one table serve whichever Controls the running program yields.
struct Place {
  HWND Controls::*control;
  const char* name;
  int left, top, width, height;
};

constexpr Place kPlaces[] = {
    {&Controls::StartB, "StartB", 284, 38, 83, 25},
    {&Controls::FilePath, "FilePath", 6, 20, 267, 21},
    {&Controls::ChLineOn, "ChLineOn", 6, 58, 267, 21},
    {&Controls::ChLineTo, "ChLineTo", 154, 100, 119, 21},
    {&Controls::QuitB, "QuitB", 284, 96, 83, 25},
    {&Controls::ChLineFrom, "ChLineFrom", 8, 100, 119, 21},
    {&Controls::ProgressInfo, "ProgressInfo", 8, 132, 359, 179},
    {&Controls::info2, "info2", 8, 318, 86, 13},
    {&Controls::TotalCh, "TotalCh", 96, 318, 145, 13},
    {&Controls::title, "title", 274, 316, 94, 13},
};

// A label is placed by the field under it: its bottom is 3 pixels above the field's top and it is
// 13 high. For FilePath, with its top at 20, the label spans 4 to 17.
struct LabelPlace {
  HWND Controls::*label;
  const char* name;
  int field_left, field_top;
};

constexpr LabelPlace kLabels[] = {
    {&Controls::file_path_label, "FilePath label", 6, 20},
    {&Controls::key_name_label, "ChLineOn label", 6, 58},
    {&Controls::replacement_label, "ChLineTo label", 154, 100},
    {&Controls::threshold_label, "ChLineFrom label", 8, 100},
};

// GetWindowRect answers in screen coordinates; the null source window means the screen, and the
// count of 2 maps the RECT as its two corner points.
RECT ClientRectOf(HWND main, HWND control) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

class LayoutTest : public testing::TestWithParam<UINT> {};

TEST_P(LayoutTest, ControlsSitWhereTheDesignPutsThemScaledAlike) {
  const UINT dpi = GetParam();
  // Checked before the dpi is changed, so a skip leaves the registry untouched. The design's
  // numbers fit this face alone.
  if (!FontDc(CreateFaceFont(kDesignFace, 96).get()).ShowsAll(L"Начать")) {
    GTEST_SKIP() << "this system's \"MS Sans Serif\" has no Russian letters, so the window uses "
                    "another face";
  }
  // Has to come before both the program and the measuring copy start, or they would see the old
  // dpi. Being declared before app, it is also destroyed after it.
  const ScreenDpi screen_dpi(dpi);
  AppProcess app;
  const Controls& c = app.controls();
  HWND main = app.main();
  // The order matters: texts and font.widths follow it, and the last loop pairs them by index.
  const std::vector<NamedControl> captioned = {{"StartB", c.StartB},
                                               {"QuitB", c.QuitB},
                                               {"FilePath label", c.file_path_label},
                                               {"ChLineOn label", c.key_name_label},
                                               {"ChLineFrom label", c.threshold_label},
                                               {"ChLineTo label", c.replacement_label},
                                               {"info2", c.info2},
                                               {"TotalCh", c.TotalCh},
                                               {"title", c.title},
                                               {"FilePath", c.FilePath},
                                               {"ChLineOn", c.ChLineOn},
                                               {"ChLineFrom", c.ChLineFrom},
                                               {"ChLineTo", c.ChLineTo}};
  std::vector<std::wstring> texts;
  texts.reserve(captioned.size());
  for (const NamedControl& control : captioned) texts.push_back(TextOf(control.window));
  const WindowFontMetrics font = MeasureWindowFontInNewProcess(texts);

  // The whole layout grows by one factor, read off the client area's width: exactly 1 at 96 dpi,
  // elsewhere at least as much as the font's text height grows against its 13 pixels.
  RECT client{};
  ::GetClientRect(main, &client);
  SCOPED_TRACE(testing::Message() << "client area " << client.right << " x " << client.bottom
                                  << ", text height " << font.text_height);
  if (dpi == 96) {
    EXPECT_EQ(client.right, 375);
    EXPECT_EQ(client.bottom, 335);
  }
  // With a text height of 16, 375 * 16 / 13 rounds to 462, so a client width of 461 or more
  // passes; the 1 allows for rounding.
  EXPECT_GE(client.right, ::MulDiv(375, font.text_height, 13) - 1);
  // The measured width serves as the factor, so the checks below test proportions and not a
  // particular size. MulDiv rounds to the nearest pixel: at a client width of 469, 284 becomes
  // 355.
  const auto scaled = [&](int pixels) { return ::MulDiv(pixels, client.right, 375); };
  EXPECT_NEAR(client.bottom, scaled(335), 1);

  std::vector<std::pair<std::string, RECT>> rects;
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    HWND control = c.*place.control;
    ASSERT_NE(control, nullptr);
    const RECT rect = ClientRectOf(main, control);
    EXPECT_NEAR(rect.left, scaled(place.left), 1);
    EXPECT_NEAR(rect.top, scaled(place.top), 1);
    // The far edges are scaled as positions, because rounding left and width apart adds up. For
    // FilePath at a client width of 469, 6 and 267 give 8 + 334 = 342, while the edge at 273 gives
    // 341.
    EXPECT_NEAR(rect.right, scaled(place.left + place.width), 1);
    EXPECT_NEAR(rect.bottom, scaled(place.top + place.height), 1);
    rects.emplace_back(place.name, rect);
  }
  for (const LabelPlace& label : kLabels) {
    SCOPED_TRACE(label.name);
    const RECT rect = ClientRectOf(main, c.*label.label);
    EXPECT_NEAR(rect.left, scaled(label.field_left), 1);
    EXPECT_NEAR(rect.bottom, scaled(label.field_top - 3), 1);
    EXPECT_NEAR(rect.bottom - rect.top, scaled(13), 1);
    rects.emplace_back(label.name, rect);
  }

  // Starting j at i + 1 takes each pair once. IntersectRect reports a shared area, so rectangles
  // that merely touch at an edge pass.
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const RECT& a = rects[i].second;
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= client.right && a.bottom <= client.bottom)
        << rects[i].first << " reaches out of the window";
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      RECT overlap{};
      EXPECT_FALSE(::IntersectRect(&overlap, &a, &rects[j].second))
          << rects[i].first << " overlaps " << rects[j].first;
    }
  }

  // No text is cut off: each fits inside its control, buttons with room for their edges.
  for (std::size_t i = 0; i < captioned.size(); ++i) {
    HWND control = captioned[i].window;
    RECT inside{};
    ::GetClientRect(control, &inside);
    const bool button = control == c.StartB || control == c.QuitB;
    // A client rectangle starts at 0, so right and bottom are its width and height. A button's
    // text 40 pixels wide needs 48; this margin stays the same at any dpi.
    EXPECT_LE(font.widths[i] + (button ? 8 : 0), inside.right)
        << "the text of " << captioned[i].name << " is cut off at the side";
    EXPECT_LE(font.text_height + (button ? 4 : 0), inside.bottom)
        << "the text of " << captioned[i].name << " is cut off at the bottom";
  }
}

INSTANTIATE_TEST_SUITE_P(Dpi, LayoutTest, testing::Values(96u, 120u, 144u, 192u),
                         [](const auto& param_info) {
                           // The name has to be unique and made of letters, digits or underscores,
                           // as in "120dpi".
                           return std::to_string(param_info.param) + "dpi";
                         });

}  // namespace
}  // namespace tervane::window_test

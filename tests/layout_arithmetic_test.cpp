// The window's layout arithmetic at the usual settings: every place where the design puts it,
// grown with the font's text height, and more when a caption would not fit.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "layout.h"

namespace tervane {

// How GoogleTest shows a rectangle; found beside Rect.
void PrintTo(const Rect& rect, std::ostream* out) {
  *out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << "}";
}

namespace {

constexpr const char* kItemNames[kLayoutItemCount] = {
    "StartB",         "FilePath",       "ChLineOn",       "ChLineTo",        "QuitB",
    "ChLineFrom",     "ProgressInfo",   "info2",          "TotalCh",         "title",
    "FilePath label", "ChLineOn label", "ChLineTo label", "ChLineFrom label"};

// Caption widths as "MS Sans Serif" gives them at 96 dpi, each well inside its place.
constexpr std::array<int, kLayoutItemCount> kNarrowCaptions = {37, 0, 0,  0,   33, 0,  0,
                                                               84, 7, 80, 122, 32, 71, 123};

struct LayoutCase {
  const char* name;
  int text_height;
  int design_text_height;
  std::array<int, kLayoutItemCount> caption_widths;
  // Worked out by hand from the design: each edge times the growth, rounded to the nearest pixel.
  int client_width;
  int client_height;
  Rect start_button;
  Rect file_path_label;
};

void PrintTo(const LayoutCase& test, std::ostream* out) { *out << test.name; }

std::array<int, kLayoutItemCount> WithCaption(LayoutItem item, int width) {
  std::array<int, kLayoutItemCount> widths = kNarrowCaptions;
  widths[item] = width;
  return widths;
}

const LayoutCase kCases[] = {
    // At 96 dpi the layout is the design itself.
    {"Dpi96", 13, 13, kNarrowCaptions, 375, 335, {284, 38, 367, 63}, {6, 4, 128, 17}},
    // 16/13 (120 dpi): 284 * 16 / 13 = 349.5 rounds to 350, and so on.
    {"Dpi120", 16, 13, kNarrowCaptions, 462, 412, {350, 47, 452, 78}, {7, 5, 129, 21}},
    {"Dpi144", 20, 13, kNarrowCaptions, 577, 515, {437, 58, 565, 97}, {9, 6, 131, 26}},
    {"Dpi192", 26, 13, kNarrowCaptions, 750, 670, {568, 76, 734, 126}, {12, 8, 134, 34}},
    // A stand-in face one pixel taller than the design's at 96 dpi grows the layout by 14/13.
    {"TallerStandInFace", 14, 13, kNarrowCaptions, 404, 361, {306, 41, 395, 68}, {6, 4, 128, 18}},
    // StartB needs 90 + 8 pixels where the design gives it 83: everything grows by 98/83.
    {"CaptionWiderThanItsButton",
     13,
     13,
     WithCaption(kStartBItem, 90),
     443,
     396,
     {335, 45, 433, 74},
     {7, 5, 129, 20}},
    // TotalCh's caption of 200 pixels in a place 145 wide: the growth is 200/145.
    {"CaptionWiderThanItsLabel",
     13,
     13,
     WithCaption(kTotalChItem, 200),
     517,
     462,
     {392, 52, 506, 87},
     {8, 6, 130, 23}},
};

class LayoutTableTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTableTest, PlacesGrowWithTheFontAndHoldTheirCaptions) {
  const LayoutCase& test = GetParam();
  const Layout layout =
      LayOut(kMainWindowDesign, test.text_height, test.design_text_height, test.caption_widths);

  EXPECT_EQ(layout.client_width, test.client_width);
  EXPECT_EQ(layout.client_height, test.client_height);
  EXPECT_EQ(layout.rects[kStartBItem], test.start_button) << "StartB";
  EXPECT_EQ(layout.rects[kFilePathLabelItem], test.file_path_label) << "FilePath label";

  const double growth = static_cast<double>(layout.client_width) / kMainWindowDesign.client_width;
  EXPECT_GE(growth + 0.01, static_cast<double>(test.text_height) / test.design_text_height);
  for (std::size_t i = 0; i < layout.rects.size(); ++i) {
    SCOPED_TRACE(kItemNames[i]);
    const Place& place = kMainWindowDesign.places[i];
    const Rect& rect = layout.rects[i];
    // Every edge is the design's times one growth, within rounding.
    EXPECT_NEAR(rect.left, place.left * growth, 1.0);
    EXPECT_NEAR(rect.top, place.top * growth, 1.0);
    EXPECT_NEAR(rect.bottom, (place.top + place.height) * growth, 1.0);
    if (place.fit == CaptionFit::kAutoWidth) {
      EXPECT_EQ(rect.right - rect.left, test.caption_widths[i]) << "not as wide as its caption";
    } else {
      EXPECT_NEAR(rect.right, (place.left + place.width) * growth, 1.0);
    }
    if (place.fit == CaptionFit::kInside) {
      EXPECT_GE(rect.right - rect.left, test.caption_widths[i] + place.caption_margin)
          << "its caption does not fit";
    }
    EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= layout.client_width &&
                rect.bottom <= layout.client_height)
        << "reaches out of the window";
    for (std::size_t j = i + 1; j < layout.rects.size(); ++j) {
      const Rect& other = layout.rects[j];
      const bool apart = rect.right <= other.left || other.right <= rect.left ||
                         rect.bottom <= other.top || other.bottom <= rect.top;
      EXPECT_TRUE(apart) << "overlaps " << kItemNames[j];
    }
  }
  // A label's bottom stays 3 design pixels above its field's top.
  const auto gap = [&](LayoutItem label, LayoutItem field) {
    return layout.rects[field].top - layout.rects[label].bottom;
  };
  for (const auto& [label, field] :
       {std::pair{kFilePathLabelItem, kFilePathItem}, std::pair{kChLineOnLabelItem, kChLineOnItem},
        std::pair{kChLineToLabelItem, kChLineToItem},
        std::pair{kChLineFromLabelItem, kChLineFromItem}}) {
    EXPECT_NEAR(gap(label, field), 3 * growth, 1.0) << kItemNames[label];
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, LayoutTableTest, testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(LayoutTest, NoTextHeightLeavesTheDesignsSize) {
  const Layout layout = LayOut(kMainWindowDesign, 0, 13, kNarrowCaptions);
  EXPECT_EQ(layout.client_width, 375);
  EXPECT_EQ(layout.client_height, 335);
  EXPECT_EQ(layout.rects[kProgressInfoItem], (Rect{8, 132, 367, 311}));
}

}  // namespace
}  // namespace tervane

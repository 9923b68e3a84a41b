/*
 * Turns a table of places at 96 dpi into pixel rectangles for a given font. LayOut first settles
 * one scale, a fraction that starts as the ratio of the text heights and rises to what the
 * neediest kInside caption asks. It then applies that scale to the places and the client size, so
 * the scale must be final before the first edge is computed.
 */
#include "layout.h"

#include <cstdint>

namespace tervane {

namespace {

constexpr int kLabelHeight = 13;
constexpr int kLabelGap = 3;  // between a label's bottom and its field's top
constexpr int kButtonMargin = 8;

constexpr Place Fixed(int left, int top, int width, int height) {
  return {left, top, width, height, CaptionFit::kNone, 0};
}
constexpr Place Captioned(int left, int top, int width, int height, int margin) {
  return {left, top, width, height, CaptionFit::kInside, margin};
}
// The label of a field: its left edge on the field's, its bottom kLabelGap above the field's top.
constexpr Place LabelAbove(const Place& field) {
  // For kFilePath, whose top is 20, the label runs from 20 - 3 - 13 = 4 down to 17.
  return {field.left, field.top - kLabelGap - kLabelHeight, 0, kLabelHeight, CaptionFit::kAutoWidth,
          0};
}

constexpr Place kFilePath = Fixed(6, 20, 267, 21);
constexpr Place kChLineOn = Fixed(6, 58, 267, 21);
constexpr Place kChLineTo = Fixed(154, 100, 119, 21);
constexpr Place kChLineFrom = Fixed(8, 100, 119, 21);

// value * numerator / denominator, rounded to the nearest integer with halves away from zero, as
// the system's MulDiv does.
int Scale(int value, int numerator, int denominator) {
  // The product is 64 bits wide so that it cannot overflow. Scaling 5 by 3/2 gives (15 + 1) / 2 =
  // 8, and -5 gives -8.
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  const std::int64_t half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

const Design kMainWindowDesign = {
    {{
        Captioned(284, 38, 83, 25, kButtonMargin),  // StartB
        kFilePath,
        kChLineOn,
        kChLineTo,
        Captioned(284, 96, 83, 25, kButtonMargin),  // QuitB
        kChLineFrom,
        Fixed(8, 132, 359, 179),         // ProgressInfo
        Captioned(8, 318, 86, 13, 0),    // info2
        Captioned(96, 318, 145, 13, 0),  // TotalCh
        Captioned(274, 316, 94, 13, 0),  // title
        LabelAbove(kFilePath),
        LabelAbove(kChLineOn),
        LabelAbove(kChLineTo),
        LabelAbove(kChLineFrom),
    }},
    375,
    335,
};

Layout LayOut(const Design& design, int text_height, int design_text_height,
              const std::array<int, kLayoutItemCount>& caption_widths) {
  int numerator = text_height;
  int denominator = design_text_height;
  if (numerator <= 0 || denominator <= 0) numerator = denominator = 1;
  for (std::size_t i = 0; i < design.places.size(); ++i) {
    const Place& place = design.places[i];
    if (place.fit != CaptionFit::kInside || place.width <= 0) continue;
    const int needed = caption_widths[i] + place.caption_margin;
    // Compares needed / place.width with the scale so far by cross-multiplying, which loses
    // nothing to rounding and holds because both denominators are positive. At 13/13, a caption
    // needing 98 in a width of 83 gives 1274 > 1079, so the scale becomes 98/83.
    if (static_cast<std::int64_t>(needed) * denominator >
        static_cast<std::int64_t>(numerator) * place.width) {
      numerator = needed;
      denominator = place.width;
    }
  }
  const auto scaled = [&](int pixels) { return Scale(pixels, numerator, denominator); };

  Layout layout;
  for (std::size_t i = 0; i < design.places.size(); ++i) {
    const Place& place = design.places[i];
    Rect& rect = layout.rects[i];
    rect.left = scaled(place.left);
    rect.top = scaled(place.top);
    // A caption's width is already measured in the target font, so it is added unscaled.
    rect.right = place.fit == CaptionFit::kAutoWidth ? rect.left + caption_widths[i]
                                                     : scaled(place.left + place.width);
    rect.bottom = scaled(place.top + place.height);
  }
  layout.client_width = scaled(design.client_width);
  layout.client_height = scaled(design.client_height);
  return layout;
}

}  // namespace tervane

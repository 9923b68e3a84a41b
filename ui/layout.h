// The main window's layout: where each control sits for a given font. Pure arithmetic with no
// Windows in it, so that it builds and is tested on any machine.
//
// The design gives every place at 96 dpi, where the window's font is 13 pixels high. At any other
// setting the whole layout grows with the font's text height; a bitmap face comes in a few sizes
// only and may grow more in width than in height, so the layout grows as much as the caption that
// needs most, and no caption is ever cut off.
#pragma once

#include <array>
#include <cstddef>

namespace tervane {

// The window's controls and the labels above its four fields, in the order of the design's places.
enum LayoutItem : std::size_t {
  kStartBItem,
  kFilePathItem,
  kChLineOnItem,
  kChLineToItem,
  kQuitBItem,
  kChLineFromItem,
  kProgressInfoItem,
  kInfo2Item,
  kTotalChItem,
  kTitleItem,
  kFilePathLabelItem,
  kChLineOnLabelItem,
  kChLineToLabelItem,
  kChLineFromLabelItem,
  kLayoutItemCount
};

// How a place's size depends on the caption it shows.
enum class CaptionFit {
  kNone,       // it has no fixed caption (a field, the log): its size is the design's
  kInside,     // its size is the design's, grown if needed so that the caption fits inside
  kAutoWidth,  // as wide as its caption, like an auto-sized label; the design's width is unused
};

// One place in the design, in pixels of the client area at 96 dpi.
struct Place {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  CaptionFit fit = CaptionFit::kNone;
  int caption_margin = 0;  // kInside: room the caption needs beside its text
};

struct Design {
  std::array<Place, kLayoutItemCount> places;
  int client_width = 0;
  int client_height = 0;
};

// The main window at 96 dpi: the place of each item in the client area (in the order of
// LayoutItem) and the client area's size.
extern const Design kMainWindowDesign;

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Layout {
  std::array<Rect, kLayoutItemCount> rects;
  int client_width = 0;
  int client_height = 0;
};

// Lays design out for a font whose text height is text_height, where the design's sizes hold for
// design_text_height; caption_widths[i] is the width of item i's caption in that font (read only
// for the items whose size depends on it). Edges are scaled rather than sizes, so neighbours that
// touch in the design still touch. Never fails: heights of 0 or less leave the design's size.
Layout LayOut(const Design& design, int text_height, int design_text_height,
              const std::array<int, kLayoutItemCount>& caption_widths);

}  // namespace tervane

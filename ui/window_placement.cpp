/*
 * Refits a window and its controls to a dpi in one pass: read the texts, pick a font, measure the
 * texts in it, compute the layout, then apply font, places and window size. Index i means the same
 * control in the items, texts, design places, widths and rectangles.
 */
#include "window_placement.h"

#include <string>
#include <vector>

#include "dpi.h"
#include "wide_text.h"
#include "window_font.h"

namespace tervane {

namespace {

void PlaceControls(const std::array<HWND, kLayoutItemCount>& items, const Layout& layout) {
  HDWP positions = ::BeginDeferWindowPos(kLayoutItemCount);
  for (std::size_t i = 0; i < items.size() && positions; ++i) {
    const Rect& rect = layout.rects[i];
    positions =
        ::DeferWindowPos(positions, items[i], nullptr, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A null handle means a deferred step failed and the batch is abandoned, so it must not be
  // ended.
  if (positions) ::EndDeferWindowPos(positions);
}

}  // namespace

UniqueFont FitWindowToDpi(HWND window, DWORD window_style,
                          const std::array<HWND, kLayoutItemCount>& items, UINT dpi) {
  // The font must show the window's own captions; what is typed into the fields may be anything.
  std::array<std::wstring, kLayoutItemCount> texts;
  std::vector<std::wstring> captions;
  for (std::size_t i = 0; i < items.size(); ++i) {
    texts[i] = WindowText(items[i]);
    if (kMainWindowDesign.places[i].fit != CaptionFit::kNone) captions.push_back(texts[i]);
  }
  WindowFont font = CreateWindowFont(dpi, captions);

  std::array<int, kLayoutItemCount> caption_widths{};
  {
    // The block ends the DC's life, and so the font's selection in it, before the controls receive
    // the font.
    const FontDc dc(font.font.get());
    for (std::size_t i = 0; i < texts.size(); ++i) caption_widths[i] = dc.TextWidth(texts[i]);
  }
  const Layout layout =
      LayOut(kMainWindowDesign, font.text_height, font.design_text_height, caption_widths);

  // FALSE holds back redrawing here; the InvalidateRect at the end repaints once everything is in
  // place.
  for (HWND item : items) {
    ::SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font.font.get()), FALSE);
  }
  PlaceControls(items, layout);
  RECT frame{0, 0, layout.client_width, layout.client_height};
  ClientToWindowRect(frame, window_style, 0, dpi);
  ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(window, nullptr, TRUE);
  // A member of a local is not moved implicitly, hence the explicit move.
  return std::move(font.font);
}

}  // namespace tervane

// The main window's font: "MS Sans Serif" 8 pt at the screen's dots per inch, and the few text
// measurements the window and its tests make in it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "handles_win.h"

namespace tervane {

// The face the window's layout is designed for.
inline constexpr wchar_t kDesignFace[] = L"MS Sans Serif";
// Its text height at 96 dpi, the height the layout's pixel sizes are given for.
inline constexpr int kDesignTextHeight = 13;

struct WindowFont {
  UniqueFont font;
  int text_height = 0;         // at the requested dpi
  int design_text_height = 0;  // the height the layout's pixel sizes are given for
};

// Creates the window's font for dpi. "MS Sans Serif" is a bitmap face made for one code page; on a
// system where it cannot show every character of the captions (the Russian ones on a western
// system), the first face that can is taken instead. Throws std::system_error when no font can be
// created.
WindowFont CreateWindowFont(UINT dpi, const std::vector<std::wstring>& captions);

// face at 8 pt for dpi. Throws std::system_error when the font cannot be created.
UniqueFont CreateFaceFont(const wchar_t* face, UINT dpi);

// A memory DC with a font selected for as long as it lives, to measure text in that font.
class FontDc {
 public:
  explicit FontDc(HFONT font);
  ~FontDc();
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;

  // The font's text height; 0 when the system cannot tell.
  int TextHeight() const;
  // The width of text in the font; 0 when the system cannot tell.
  int TextWidth(std::wstring_view text) const;
  // Whether the font has a glyph for every character of text; false when the system cannot tell.
  bool ShowsAll(std::wstring_view text) const;

 private:
  UniqueMemoryDc dc_;
  HGDIOBJ old_font_;
};

}  // namespace tervane

/*
 * Picks the first face in a fixed order of preference that has glyphs for all the captions, then
 * creates it at the window's dpi. The chosen face is measured at that dpi and again at 96 dpi, and
 * both heights are returned with the font. A font that cannot be created throws, whereas a failed
 * measurement gives 0 and a failed glyph lookup counts as text the face cannot show.
 */
#include "window_font.h"

#include <system_error>

namespace tervane {

namespace {

constexpr const wchar_t* kFaces[] = {kDesignFace, L"Microsoft Sans Serif", L"Tahoma"};
constexpr int kDesignDpi = 96;
constexpr int kDesignFontHeight = -11;  // 8 points at 96 dpi

const wchar_t* FaceThatShows(const std::vector<std::wstring>& captions) {
  for (const wchar_t* face : kFaces) {
    const UniqueFont font = CreateFaceFont(face, kDesignDpi);
    // Declared after font, so it is destroyed first and the font is no longer selected when it is
    // deleted.
    const FontDc dc(font.get());
    bool shows_all = true;
    for (const std::wstring& caption : captions) shows_all = shows_all && dc.ShowsAll(caption);
    if (shows_all) return face;
  }
  // No face covers every caption, so the preferred one is used anyway.
  return kFaces[0];
}

}  // namespace

UniqueFont CreateFaceFont(const wchar_t* face, UINT dpi) {
  LOGFONTW description{};
  // The negative height sets the character height without internal leading; MulDiv rounds, so 120
  // dpi turns -11 into -14.
  description.lfHeight = ::MulDiv(kDesignFontHeight, static_cast<int>(dpi), kDesignDpi);
  description.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpynW(description.lfFaceName, face, LF_FACESIZE);
  UniqueFont font(::CreateFontIndirectW(&description));
  if (!font) {
    const DWORD error = ::GetLastError();
    ThrowSystemError(error, "CreateFontIndirectW");
  }
  return font;
}

// old_font_ is initialised through dc_, so the class must declare dc_ first.
FontDc::FontDc(HFONT font)
    : dc_(::CreateCompatibleDC(nullptr)), old_font_(::SelectObject(dc_.get(), font)) {}

FontDc::~FontDc() { ::SelectObject(dc_.get(), old_font_); }

int FontDc::TextHeight() const {
  TEXTMETRICW metrics{};
  return ::GetTextMetricsW(dc_.get(), &metrics) ? metrics.tmHeight : 0;
}

int FontDc::TextWidth(std::wstring_view text) const {
  SIZE extent{};
  if (!::GetTextExtentPoint32W(dc_.get(), text.data(), static_cast<int>(text.size()), &extent)) {
    return 0;
  }
  return extent.cx;
}

bool FontDc::ShowsAll(std::wstring_view text) const {
  std::vector<WORD> glyphs(text.size());
  if (::GetGlyphIndicesW(dc_.get(), text.data(), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
    return false;
  }
  for (const WORD glyph : glyphs) {
    // GGI_MARK_NONEXISTING_GLYPHS makes 0xFFFF the mark of a missing glyph.
    if (glyph == 0xFFFF) return false;
  }
  return true;
}

WindowFont CreateWindowFont(UINT dpi, const std::vector<std::wstring>& captions) {
  const wchar_t* face = FaceThatShows(captions);
  WindowFont chosen;
  chosen.font = CreateFaceFont(face, dpi);
  chosen.text_height = FontDc(chosen.font.get()).TextHeight();
  // A stand-in face may be a little smaller or taller than "MS Sans Serif" at 96 dpi. A smaller
  // one keeps the layout's size there; a taller one grows it, so that no text is cut off.
  const int design_height = FontDc(CreateFaceFont(face, kDesignDpi).get()).TextHeight();
  chosen.design_text_height =
      (design_height > 0 && design_height < kDesignTextHeight) ? design_height : kDesignTextHeight;
  // A failed measurement left 0 here; the design height keeps the result positive.
  if (chosen.text_height <= 0) chosen.text_height = chosen.design_text_height;
  return chosen;
}

}  // namespace tervane

#include "window_font.h"

#include <system_error>

namespace tervane {

namespace {

constexpr const wchar_t* kFaces[] = {L"MS Sans Serif", L"Microsoft Sans Serif", L"Tahoma"};
constexpr int kDesignDpi = 96;
constexpr int kDesignFontHeight = -11;  // 8 points at 96 dpi
constexpr int kDesignTextHeight = 13;   // of "MS Sans Serif" at that height

UniqueFont CreateFace(const wchar_t* face, UINT dpi) {
  LOGFONTW description{};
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

// A memory DC with a font selected for as long as it lives.
class FontDc {
 public:
  explicit FontDc(HFONT font)
      : dc_(::CreateCompatibleDC(nullptr)), old_font_(::SelectObject(dc_.get(), font)) {}
  ~FontDc() { ::SelectObject(dc_.get(), old_font_); }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;

  int TextHeight() const {
    TEXTMETRICW metrics{};
    return ::GetTextMetricsW(dc_.get(), &metrics) ? metrics.tmHeight : 0;
  }
  bool ShowsAll(const std::wstring& text) const {
    std::wstring glyphs(text.size(), L'\0');
    if (::GetGlyphIndicesW(dc_.get(), text.c_str(), static_cast<int>(text.size()),
                           reinterpret_cast<WORD*>(glyphs.data()),
                           GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
      return false;
    }
    return glyphs.find(static_cast<wchar_t>(0xFFFF)) == std::wstring::npos;
  }

 private:
  UniqueMemoryDc dc_;
  HGDIOBJ old_font_;
};

const wchar_t* FaceThatShows(const std::vector<std::wstring>& captions) {
  for (const wchar_t* face : kFaces) {
    const UniqueFont font = CreateFace(face, kDesignDpi);
    const FontDc dc(font.get());
    bool shows_all = true;
    for (const std::wstring& caption : captions) shows_all = shows_all && dc.ShowsAll(caption);
    if (shows_all) return face;
  }
  return kFaces[0];
}

}  // namespace

WindowFont CreateWindowFont(UINT dpi, const std::vector<std::wstring>& captions) {
  const wchar_t* face = FaceThatShows(captions);
  WindowFont chosen;
  chosen.font = CreateFace(face, dpi);
  chosen.text_height = FontDc(chosen.font.get()).TextHeight();
  // A stand-in face may be a little smaller or taller than "MS Sans Serif" at 96 dpi. A smaller
  // one keeps the layout's size there; a taller one grows it, so that no text is cut off.
  const int design_height = FontDc(CreateFace(face, kDesignDpi).get()).TextHeight();
  chosen.design_text_height =
      (design_height > 0 && design_height < kDesignTextHeight) ? design_height : kDesignTextHeight;
  if (chosen.text_height <= 0) chosen.text_height = chosen.design_text_height;
  return chosen;
}

}  // namespace tervane

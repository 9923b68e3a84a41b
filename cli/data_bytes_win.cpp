// On Windows the data file's code page is the system's ANSI code page, as in the window.
#include <windows.h>

#include "data_bytes.h"
#include "utf16_win.h"

namespace tervane::cli {

bool ToDataBytes(std::string_view utf8, std::string& bytes, std::string& unmappable) {
  const std::wstring wide = Utf8ToWide(utf8);
  bytes.clear();
  if (AppendWideAsCodePage(wide, CP_ACP, Unmappable::kRefuse, bytes)) return true;
  // Find the first character that did not map, a surrogate pair counting as one.
  std::string ignored;
  for (std::size_t i = 0; i < wide.size();) {
    const bool pair =
        IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
    const std::wstring_view character(wide.data() + i, pair ? 2 : 1);
    ignored.clear();
    if (!AppendWideAsCodePage(character, CP_ACP, Unmappable::kRefuse, ignored)) {
      unmappable = WideToUtf8(character);
      return false;
    }
    i += character.size();
  }
  return false;
}

std::string DataCodePageName() { return std::to_string(::GetACP()); }

}  // namespace tervane::cli

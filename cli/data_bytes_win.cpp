// On Windows the data file's code page is the system's ANSI code page, as in the window.
#include <windows.h>

#include "data_bytes.h"
#include "utf16_win.h"

namespace tervane::cli {

bool ToDataBytes(std::string_view utf8, std::string& bytes, std::string& unmappable) {
  const std::wstring wide = Utf8ToWide(utf8);
  bytes.clear();
  if (AppendWideAsCodePage(wide, CP_ACP, Unmappable::kRefuse, bytes)) return true;
  unmappable = WideToUtf8(FirstUnmappable(wide, CP_ACP));
  return false;
}

std::string DataCodePageName() { return std::to_string(::GetACP()); }

}  // namespace tervane::cli

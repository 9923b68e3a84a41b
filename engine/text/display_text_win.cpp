// On Windows the data file's code page is the system's ANSI code page.
#include <string>

#include "display_text.h"
#include "utf16_win.h"

namespace tervane {

void AppendDisplayText(std::string_view data_bytes, std::string& out) {
  std::size_t ascii = 0;
  while (ascii < data_bytes.size() && static_cast<unsigned char>(data_bytes[ascii]) < 0x80) ++ascii;
  out.append(data_bytes.substr(0, ascii));
  data_bytes.remove_prefix(ascii);
  if (data_bytes.empty()) return;
  std::wstring wide;
  AppendCodePageAsWide(data_bytes, CP_ACP, wide);
  // Replacing never fails.
  static_cast<void>(AppendWideAsCodePage(wide, CP_UTF8, Unmappable::kReplace, out));
}

}  // namespace tervane

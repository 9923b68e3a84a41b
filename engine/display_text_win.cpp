// On Windows the data file's code page is the system's ANSI code page.
#include <windows.h>

#include <string>

#include "display_text.h"

namespace tervane {

// Copies the leading ASCII bytes as they are and takes the rest through UTF-16. The copy stops at
// the first byte from 0x80 up, since in a double-byte code page a later byte below 0x80 may be the
// second half of a character.
void AppendDisplayText(std::string_view data_bytes, std::string& out) {
  std::size_t ascii = 0;
  while (ascii < data_bytes.size() && static_cast<unsigned char>(data_bytes[ascii]) < 0x80) ++ascii;
  out.append(data_bytes.substr(0, ascii));
  data_bytes.remove_prefix(ascii);
  // Pure ASCII text ends here, as the conversion calls fail on a length of zero.
  if (data_bytes.empty()) return;
  const int size = static_cast<int>(data_bytes.size());
  std::wstring wide(data_bytes.size(), L'\0');
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, data_bytes.data(), size, wide.data(), size);
  const int utf8_size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(utf8_size));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, out.data() + start, utf8_size, nullptr,
                      nullptr);
}

}  // namespace tervane

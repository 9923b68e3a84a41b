// Away from Windows the data file's code page is Windows-1251. The encoding is the inverse of the
// display decoding, so the two can never disagree.
#include <map>

#include "data_bytes.h"
#include "display_text.h"
#include "utf8.h"

namespace tervane::cli {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The UTF-8 of each byte 0x80..0xFF that stands for a character, mapped back to the byte.
const std::map<std::string, char, std::less<>>& HighBytes() {
  static const std::map<std::string, char, std::less<>> table = [] {
    std::map<std::string, char, std::less<>> map;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const char c = static_cast<char>(byte);
      std::string shown = DisplayText(std::string_view(&c, 1));
      if (shown != kReplacementCharacter) map.emplace(std::move(shown), c);
    }
    return map;
  }();
  return table;
}

}  // namespace

bool ToDataBytes(std::string_view utf8, std::string& bytes, std::string& unmappable) {
  bytes.clear();
  while (!utf8.empty()) {
    const auto lead = static_cast<unsigned char>(utf8.front());
    if (lead < 0x80) {
      bytes += utf8.front();
      utf8.remove_prefix(1);
      continue;
    }
    const std::string_view sequence = utf8.substr(0, FirstUtf8Char(utf8).length);
    // An ill-formed sequence is in no table, as no byte is shown that way.
    const auto found = HighBytes().find(sequence);
    if (found == HighBytes().end()) {
      unmappable = sequence;
      return false;
    }
    bytes += found->second;
    utf8.remove_prefix(sequence.size());
  }
  return true;
}

std::string DataCodePageName() { return "1251"; }

}  // namespace tervane::cli

#include "line_parser.h"

namespace tervane {

namespace {
constexpr std::string_view kCommentKey = ";";
constexpr std::string_view kSectionKey = "[]";
}  // namespace

bool ExtractLine(std::string_view line, std::string_view& key, std::string_view& value) {
  key = {};
  value = {};
  if (line.empty()) return true;
  if (line[0] == ';') {
    key = kCommentKey;
    value = line.substr(1);
    return true;
  }
  if (line.size() >= 2 && line[0] == '/' && line[1] == '/') {
    key = kCommentKey;
    value = line.substr(2);
    return true;
  }
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    key = kSectionKey;
    value = line.substr(1, line.size() - 2);
    return true;
  }
  // An "=" in the first position belongs to the key, so a key is never empty.
  const std::size_t equals = line.find('=', 1);
  if (equals == std::string_view::npos) return false;
  key = line.substr(0, equals);
  value = line.substr(equals + 1);
  return true;
}

}  // namespace tervane

/*
 * Tries the forms of a line in order, comment, head, then key line, so ";a=b" is a comment and
 * "[a]=b" a key line.
 */
#include "line_parser.h"

namespace tervane {

bool ExtractLine(std::string_view line, std::string_view& key, std::string_view& value) {
  key = {};
  value = {};
  if (line.empty()) return true;
  if (const std::size_t mark = CommentMarkSize(line); mark != 0) {
    key = kCommentKey;
    value = line.substr(mark);
    return true;
  }
  if (line.size() >= 2 && line.front() == kHeadOpen && line.back() == kHeadClose) {
    key = kHeadKey;
    value = line.substr(1, line.size() - 2);
    return true;
  }
  // Searching from offset 1 gives "=a=b" the key "=a", while "=a" yields no key.
  const std::size_t equals = line.find(kKeyEnd, 1);
  if (equals == std::string_view::npos) return false;
  key = line.substr(0, equals);
  value = line.substr(equals + 1);
  return true;
}

}  // namespace tervane

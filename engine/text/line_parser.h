// The grammar of a save line, which the parser, the scan and the line pass all follow; splits one
// line into key and value, and upper-cases keys for comparison.
#pragma once

#include <cstddef>
#include <string_view>

namespace tervane {

// A line of a save is one of:
// - a comment: it begins with ";" or "//"; its key is kCommentKey, its value what follows the mark;
// - a section head: "[" NAME "]"; its key is kHeadKey, its value NAME. The line pass also takes a
//   head with blanks (spaces, tabs) and a comment after its "]";
// - a key line: KEY "=" VALUE, the key up to the first "=" after the line's first byte, so that a
//   key is never empty;
// - an empty line; any other line has no key.
inline constexpr char kCommentMark = ';';
inline constexpr std::string_view kSlashCommentMark = "//";
inline constexpr std::size_t kLongestCommentMark = 2;
inline constexpr char kHeadOpen = '[';
inline constexpr char kHeadClose = ']';
inline constexpr char kKeyEnd = '=';
// The keys of a comment and of a section head, as a key name asks for them.
inline constexpr std::string_view kCommentKey = ";";
inline constexpr std::string_view kHeadKey = "[]";

// The size of the comment mark that line begins with: 1 for ";", 2 for "//", 0 for no comment.
constexpr std::size_t CommentMarkSize(std::string_view line) {
  if (line.starts_with(kCommentMark)) return 1;
  if (line.starts_with(kSlashCommentMark)) return kSlashCommentMark.size();
  return 0;
}

// The byte upper-cased: "a".."z" become "A".."Z"; every other byte stays as it is.
constexpr char UpCaseByte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Parses a line (without its break). Returns false when the line yields no key and is no empty
// line. key and value are set to views into line (or to the literal keys ";" and "[]"); key is
// empty when the line yields no key, and is never empty otherwise.
[[nodiscard]] bool ExtractLine(std::string_view line, std::string_view& key,
                               std::string_view& value);

// Whether text, with every byte "a".."z" upper-cased and every other byte as it is, equals upper.
[[nodiscard]] inline bool UpCaseEquals(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (UpCaseByte(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace tervane

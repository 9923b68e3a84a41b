// What a run is asked to do, with the program's defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervane {

// The defaults of the window's fields and of the command line's options. ASCII, so they are the
// same bytes in every code page and in UTF-8.
inline constexpr std::string_view kDefaultSavePath = R"(C:\tervane\save\tervaneworld.scp)";
inline constexpr std::string_view kDefaultKeyName = "TIMER";
inline constexpr std::string_view kDefaultThreshold = "100";
inline constexpr std::string_view kDefaultReplacement = "1";

// The three settings of a rewrite besides its path, as bytes in the data file's code page, taken as
// typed.
struct RunSettings {
  std::string key_name{kDefaultKeyName};
  std::string threshold{kDefaultThreshold};  // converted at the first matching line
  std::string replacement{kDefaultReplacement};
  // The sections the change is limited to: a line is changed only under a section head whose
  // name, upper-cased, is one of these, up to the next line that begins with "["; lines before the
  // first head belong to no section. Empty: the whole file.
  std::vector<std::string> sections{};
  // The longest line the pass holds whole (LineTooLong, line_rewrite.h): one that a key name
  // beginning with "[" may match, as its last byte decides. The window holds any.
  std::size_t longest_held_line = SIZE_MAX;
};

}  // namespace tervane

// Turns the texts typed on the command line (UTF-8) into bytes of the data file's code page, as
// the window does with the texts of its fields: the system's ANSI code page on Windows,
// Windows-1251 elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace tervane::cli {

// Encodes utf8 as data-file bytes into bytes. Fails, returning false, when a character has no byte
// in that code page; unmappable then holds that character (UTF-8, or the raw bytes of an ill-formed
// sequence). Never writes a stand-in character.
[[nodiscard]] bool ToDataBytes(std::string_view utf8, std::string& bytes, std::string& unmappable);

// The number of the data file's code page, e.g. "1251".
std::string DataCodePageName();

}  // namespace tervane::cli

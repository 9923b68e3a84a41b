// Turns bytes of the data file's code page into UTF-8 for display, and back for the fields.
#pragma once

#include <string>
#include <string_view>

namespace tervane {

// Decodes data-file bytes for display: the system's ANSI code page on Windows, Windows-1251
// elsewhere. Appends to out; never fails (bytes that do not map show as U+FFFD).
void AppendDisplayText(std::string_view data_bytes, std::string& out);

// The same, as a new string.
std::string DisplayText(std::string_view data_bytes);

// The part of a text that is shown: up to its first 0x00 byte, where a window's text ends. Every
// log line and value shown stops there, in the window and on the command line alike.
inline std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace tervane

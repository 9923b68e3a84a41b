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

}  // namespace tervane

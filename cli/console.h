// The program's two output streams. Texts are UTF-8 with "\n" line ends. On Windows a console gets
// them as UTF-16 through the console's wide-text call, so Russian shows whatever the console's code
// page; redirected output stays UTF-8, with "\r\n" line ends. Failures to write are ignored: the
// output is a report, and the file's fate does not depend on it.
#pragma once

#include <string_view>

namespace tervane::cli {

// Writes to standard output, in blocks: FlushOut writes out what is still held.
void WriteOut(std::string_view utf8);

// Writes to standard error, after everything written to standard output so far.
void WriteErr(std::string_view utf8);

// Writes out everything WriteOut still holds; the program calls it before it ends.
void FlushOut();

// The system's part, one file per system: writes a block of well-formed UTF-8 to standard output
// at once.
void WriteOutNow(std::string_view utf8);

// Where the program's console window is its own (started from Explorer on Windows, not from a
// console), waits for a key so that what it shows can be read before the window closes. Does
// nothing elsewhere, and when the input is no console.
void HoldOwnConsole();

}  // namespace tervane::cli

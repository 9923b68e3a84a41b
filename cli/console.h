// The program's two output streams. Texts are UTF-8 with "\n" line ends. On Windows a console gets
// them as UTF-16 through the console's wide-text call, so Russian shows whatever the console's code
// page; redirected output stays UTF-8, with "\r\n" line ends. A failed write of standard output (a
// full disk, a reader that went away) is a stop request, so the call ends before its next file;
// the program then says so and fails, as a tool whose output was lost must. Failures to write
// standard error are ignored: there is nowhere left to tell them.
#pragma once

#include <string_view>

namespace tervane::cli {

// Writes to standard output, in blocks: FlushOut writes out what is still held.
void WriteOut(std::string_view utf8);

// Writes to standard error, after everything written to standard output so far.
void WriteErr(std::string_view utf8);

// Writes out everything WriteOut still holds; the program calls it before each file and before it
// ends.
void FlushOut();

// Whether everything given to WriteOut so far and flushed reached standard output.
bool OutWritten();

// The system's part, one file per system: writes a block of well-formed UTF-8 to standard output
// at once; returns false where the write failed. Where standard output is a console, a failure is
// ignored (the console is the person's, and gone only with the program).
bool WriteOutNow(std::string_view utf8);

// Where the program's console window is its own (started from Explorer on Windows, not from a
// console), waits for a key so that what it shows can be read before the window closes. Does
// nothing elsewhere, and when the input is no console.
void HoldOwnConsole();

}  // namespace tervane::cli

// The save a person hands the program: a path on its command line (a save dropped on the program's
// icon, "Open with", a shortcut with an argument) or files dropped on its window.
#pragma once

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <optional>
#include <string>

namespace tervane {

// The first argument of command_line after the program's name, with the quotes and backslashes
// Windows' own rules give it; nothing when there is none, or when the line cannot be split.
std::optional<std::wstring> PathFromCommandLine(const wchar_t* command_line);

// The first of the files in drop; nothing when it holds none. drop stays the caller's to finish.
std::optional<std::wstring> FirstDroppedPath(HDROP drop);

}  // namespace tervane

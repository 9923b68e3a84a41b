#include "given_path.h"

#include "handles_win.h"

namespace tervane {

std::optional<std::wstring> PathFromCommandLine(const wchar_t* command_line) {
  // An empty line would make CommandLineToArgvW return the program's own path as the first entry.
  if (!command_line || !*command_line) return std::nullopt;
  int count = 0;
  const UniqueLocal<LPWSTR*> arguments(::CommandLineToArgvW(command_line, &count));
  if (!arguments || count < 2) return std::nullopt;
  return std::wstring(arguments.get()[1]);
}

std::optional<std::wstring> FirstDroppedPath(HDROP drop) {
  if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 0) return std::nullopt;
  const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
  std::wstring path(length, L'\0');
  const UINT copied = ::DragQueryFileW(drop, 0, path.data(), length + 1);
  path.resize(copied);
  return path;
}

}  // namespace tervane

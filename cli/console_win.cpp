#include <windows.h>

#include <algorithm>
#include <string>

#include "cli_texts.h"
#include "console.h"
#include "utf16_win.h"

namespace tervane::cli {

namespace {

// Old consoles refuse a single write of more than about 64 KB.
constexpr std::size_t kConsoleChunk = 8192;
std::string WithCrLf(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size() + 8);
  for (const char c : utf8) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// Returns false where a write to a file or a pipe failed.
bool Write(DWORD which, std::string_view utf8) {
  HANDLE stream = ::GetStdHandle(which);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return true;
  const std::string text = WithCrLf(utf8);
  DWORD mode = 0;
  DWORD written = 0;
  if (::GetConsoleMode(stream, &mode)) {
    const std::wstring wide = Utf8ToWide(text);
    for (std::size_t at = 0, size = 0; at < wide.size(); at += size) {
      size = std::min(kConsoleChunk, wide.size() - at);
      // A surrogate pair stays in one write.
      if (size > 1 && IS_HIGH_SURROGATE(wide[at + size - 1])) --size;
      if (!::WriteConsoleW(stream, wide.data() + at, static_cast<DWORD>(size), &written, nullptr)) {
        return true;
      }
    }
    return true;
  }
  for (std::size_t at = 0; at < text.size(); at += written) {
    if (!::WriteFile(stream, text.data() + at, static_cast<DWORD>(text.size() - at), &written,
                     nullptr) ||
        written == 0) {
      // A reader that went away (`| more` closed), a full disk.
      return false;
    }
  }
  return true;
}

}  // namespace

void WriteErr(std::string_view utf8) {
  FlushOut();
  Write(STD_ERROR_HANDLE, utf8);
}

bool WriteOutNow(std::string_view utf8) { return Write(STD_OUTPUT_HANDLE, utf8); }

void HoldOwnConsole() {
  // A console that a shell or another program shares lists their processes too. A program
  // started without a console window (CREATE_NO_WINDOW) or with its input or errors redirected
  // has nobody to read the message or press the key.
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) != 1 || ::GetConsoleWindow() == nullptr) return;
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode) ||
      !::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode)) {
    return;
  }
  WriteErr(Tr(kPressAnyKey) + "\n");
  ::FlushConsoleInputBuffer(input);
  INPUT_RECORD record{};
  DWORD got = 0;
  while (::ReadConsoleInputW(input, &record, 1, &got) && got == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace tervane::cli

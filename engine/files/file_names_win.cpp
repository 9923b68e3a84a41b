// How Windows spells and tells apart file names. Only functions that Windows 7 SP1 has.
#include <windows.h>

#include "file_names.h"
#include "file_system_win.h"
#include "handles_win.h"
#include "utf16_win.h"

namespace tervane {

namespace {

// What a W function that fills a buffer gives, or empty where it fails.
template <typename Call>
std::wstring Filled(Call call) {
  const DWORD needed = call(nullptr, 0);
  if (needed == 0) return {};
  std::wstring text(needed, L'\0');
  const DWORD got = call(text.data(), needed);
  if (got == 0 || got >= needed) return {};
  text.resize(got);
  return text;
}

// Whether the folder of a full path tells names apart by case: a folder made case-sensitive
// (Windows 10 1803 and later, for programs that share it with Linux). False where the system
// cannot tell, as on older Windows, where no folder is.
bool FolderIsCaseSensitive(const std::wstring& full) {
  const std::size_t separator = full.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return false;
  const UniqueFile folder(::CreateFileW(full.substr(0, separator + 1).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
  if (!folder) return false;
  // FILE_CASE_SENSITIVE_INFO, of the class FileCaseSensitiveInfo, which older headers lack.
  struct {
    ULONG flags;
  } info{};
  constexpr auto kFileCaseSensitiveInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(23);
  constexpr ULONG kCaseSensitiveDir = 0x1;
  return ::GetFileInformationByHandleEx(folder.get(), kFileCaseSensitiveInfo, &info, sizeof info) &&
         (info.flags & kCaseSensitiveDir) != 0;
}

}  // namespace

std::string_view FolderSeparators() { return "\\/"; }

// Windows resolves a path as GetFullPathNameW does (the drive's current folder for "C:save.scp",
// "." and "..", "/" as "\", trailing dots and spaces of the name dropped) and compares names
// case-insensitively across Unicode, by the upper-case table that LCMapStringEx's file-system
// casing uses, except in a folder made case-sensitive. A \\?\ path is taken literally by the
// system, so its dots and spaces stay.
std::string WorkNameKey(std::string_view path) {
  const std::wstring wide = Utf8ToWide(path);
  std::wstring full = win_fs::FullPath(wide);
  if (full.empty()) full = wide;
  const bool literal = full.rfind(L"\\\\?\\", 0) == 0;
  if (!literal) {
    while (!full.empty() && (full.back() == L'.' || full.back() == L' ')) full.pop_back();
  }
  // A short (8.3) spelling of the file or of a folder on its path becomes the long one, where the
  // file is there to ask.
  if (std::wstring long_path = Filled([&](wchar_t* buffer, DWORD size) {
        return ::GetLongPathNameW(full.c_str(), buffer, size);
      });
      !long_path.empty()) {
    full = std::move(long_path);
  }
  full = win_fs::WithoutLongPrefix(full);
  if (FolderIsCaseSensitive(full)) return WideToUtf8(full);
  const int size = static_cast<int>(full.size());
  std::wstring upper(full.size(), L'\0');
  const int got = size == 0 ? 0
                            : ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.c_str(),
                                              size, upper.data(), size, nullptr, nullptr, 0);
  if (got != size) upper = full;  // upper case keeps the length; no other answer is used
  return WideToUtf8(upper);
}

}  // namespace tervane

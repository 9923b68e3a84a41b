// The file system on Windows, through the W functions so that any path the system takes works.
#include <windows.h>

#include <string>

#include "file_system.h"
#include "handles_win.h"
#include "utf16_win.h"

namespace tervane {

namespace {

constexpr int kBusyRetries = 20;
constexpr DWORD kBusyPauseMs = 50;

// A path the W functions take at any length: absolute paths past MAX_PATH get the \\?\ prefix.
std::wstring SystemPath(const std::string& utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr));
  if (full.size() < MAX_PATH - 12) return wide;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

FsStatus ErrorStatus(DWORD error) {
  const FsErrc errc =
      (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FsErrc::kNotFound
      : (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)  ? FsErrc::kAlreadyExists
                                                                       : FsErrc::kOther;
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length ? std::wstring(text, length) : L"error " + std::to_wstring(error);
  if (text) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return FsStatus::Fail(errc, WideToUtf8(message));
}

bool IsBusy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// Retries a call that virus scanners and indexers briefly make fail by holding the file open.
template <typename Call>
FsStatus WithRetries(Call call) {
  for (int attempt = 0;; ++attempt) {
    if (call()) return FsStatus::Ok();
    const DWORD error = ::GetLastError();
    if (!IsBusy(error) || attempt == kBusyRetries) return ErrorStatus(error);
    ::Sleep(kBusyPauseMs);
  }
}

class WinInputFile final : public InputFile {
 public:
  explicit WinInputFile(UniqueFile file) : file_(std::move(file)) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    DWORD read = 0;
    const DWORD chunk = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
    if (!::ReadFile(file_.get(), buffer, chunk, &read, nullptr)) {
      return ErrorStatus(::GetLastError());
    }
    got = read;
    return FsStatus::Ok();
  }

 private:
  UniqueFile file_;
};

class WinOutputFile final : public OutputFile {
 public:
  explicit WinOutputFile(UniqueFile file) : file_(std::move(file)) {}
  FsStatus Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!::WriteFile(file_.get(), data, chunk, &written, nullptr)) {
        return ErrorStatus(::GetLastError());
      }
      data += written;
      size -= written;
    }
    return FsStatus::Ok();
  }
  FsStatus Commit() override {
    if (!::FlushFileBuffers(file_.get())) return ErrorStatus(::GetLastError());
    if (!::CloseHandle(file_.release())) return ErrorStatus(::GetLastError());
    return FsStatus::Ok();
  }

 private:
  UniqueFile file_;
};

// Something stands at path that cannot be looked into: a file of its own, like no other.
FileIdentity UnknownFile(const std::string& path) {
  return FileIdentity{false, ~0ull, std::hash<std::string>{}(path)};
}

class WinFileSystem final : public FileSystem {
 public:
  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override {
    UniqueFile handle(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle) return ErrorStatus(::GetLastError());
    file = std::make_unique<WinInputFile>(std::move(handle));
    return FsStatus::Ok();
  }

  FsStatus CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override {
    UniqueFile handle(::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return ErrorStatus(::GetLastError());
    file = std::make_unique<WinOutputFile>(std::move(handle));
    return FsStatus::Ok();
  }

  std::optional<FileIdentity> Identify(const std::string& path) override {
    if (path.empty()) return std::nullopt;
    const UniqueFile handle(::CreateFileW(
        SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
          error == ERROR_INVALID_NAME) {
        return std::nullopt;
      }
      return UnknownFile(path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) return UnknownFile(path);
    return FileIdentity{
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }

  FsStatus Rename(const std::string& from, const std::string& to) override {
    const std::wstring wide_from = SystemPath(from), wide_to = SystemPath(to);
    return WithRetries([&] { return ::MoveFileExW(wide_from.c_str(), wide_to.c_str(), 0); });
  }

  FsStatus Remove(const std::string& path) override {
    const std::wstring wide = SystemPath(path);
    return WithRetries([&] { return ::DeleteFileW(wide.c_str()); });
  }

  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override {
    const std::wstring wide_path = SystemPath(path), wide_replacement = SystemPath(replacement),
                       wide_backup = SystemPath(backup);
    for (int attempt = 0;; ++attempt) {
      // ReplaceFileW keeps the file's attributes and security on the new content.
      if (::ReplaceFileW(wide_path.c_str(), wide_replacement.c_str(), wide_backup.c_str(),
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return FsStatus::Ok();
      }
      const DWORD error = ::GetLastError();
      if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The file already went to the backup name: give it its own name back.
        ::MoveFileExW(wide_backup.c_str(), wide_path.c_str(), 0);
        return ErrorStatus(error);
      }
      if (!IsBusy(error) || attempt == kBusyRetries) return ErrorStatus(error);
      ::Sleep(kBusyPauseMs);
    }
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<WinFileSystem>(); }

}  // namespace tervane

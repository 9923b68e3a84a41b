// The file system on Windows, through the W functions so that any path the system takes works.
// Only functions that Windows 7 SP1 has.
#include <windows.h>

#include <cstdint>
#include <string>

#include "background_flush.h"
#include "file_system.h"
#include "handles_win.h"
#include "utf16_win.h"

namespace tervane {

namespace {

constexpr int kBusyRetries = 20;
constexpr DWORD kBusyPauseMs = 50;

// The absolute form of a path, or the path itself when the system cannot make one.
std::wstring FullPath(const std::wstring& wide) {
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr));
  return full;
}

// A path the W functions take at any length: a long path's absolute form with the \\?\ prefix.
// The prefix comes from MAX_PATH - 12 characters on, a margin below MAX_PATH itself: 12 is the
// room Win32 keeps in a folder's path for an 8.3 name, so no path near the limit depends on which
// of the two limits a call counts, and the prefixed form works in every call.
std::wstring SystemPath(const std::string& utf8) {
  std::wstring wide = Utf8ToWide(utf8);
  if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const std::wstring full = FullPath(wide);
  if (full.size() < MAX_PATH - 12) return wide;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The path as a person would type it: the \\?\ prefix dropped where the path is short enough.
std::wstring WithoutLongPrefix(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::string PersonPath(const std::wstring& path) {
  const std::wstring plain = WithoutLongPrefix(path);
  return WideToUtf8(plain.size() < MAX_PATH ? plain : path);
}

FsStatus ErrorStatus(DWORD error) {
  const FsErrc errc =
      (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FsErrc::kNotFound
      : (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)  ? FsErrc::kAlreadyExists
                                                                       : FsErrc::kOther;
  return FsStatus::Fail(errc, SystemErrorText(error));
}

FsStatus LastError() { return ErrorStatus(::GetLastError()); }

// The path of the file that path finally leads to, through every link, in the \\?\ form.
FsStatus FinalPath(const std::wstring& path, std::wstring& final_path) {
  const UniqueFile handle(::CreateFileW(path.c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
  if (!handle) return LastError();
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  final_path.assign(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle.get(), final_path.data(), MAX_PATH, kFlags);
  if (length >= MAX_PATH) {  // too small: the length needed, with the terminating null
    final_path.assign(length, L'\0');
    length = ::GetFinalPathNameByHandleW(handle.get(), final_path.data(), length, kFlags);
  }
  if (length == 0) return LastError();
  if (length >= final_path.size()) return ErrorStatus(ERROR_INSUFFICIENT_BUFFER);
  final_path.resize(length);
  return FsStatus::Ok();
}

bool IsBusy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// Retries a call that virus scanners and indexers briefly make fail by holding the file open.
// call returns whether it succeeded and leaves the error for GetLastError otherwise.
template <typename Call>
FsStatus WithRetries(Call call) {
  for (int attempt = 0;; ++attempt) {
    if (call()) return FsStatus::Ok();
    const DWORD error = ::GetLastError();
    if (!IsBusy(error) || attempt == kBusyRetries) return ErrorStatus(error);
    ::Sleep(kBusyPauseMs);
  }
}

FileInfo InfoOf(const BY_HANDLE_FILE_INFORMATION& info, DWORD file_type) {
  const FileKind kind = file_type != FILE_TYPE_DISK ? FileKind::kOther
                        : (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                            ? FileKind::kSymbolicLink
                        : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kDirectory
                                                                             : FileKind::kRegular;
  const auto join = [](DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
  };
  const auto last_write = static_cast<std::int64_t>(
      join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  // In units of 100 ns: FAT keeps 2 s. NTFS shows a whole second only once in 10^7 writes, and the
  // run then merely reads the file once more.
  constexpr std::int64_t kSecond = 10'000'000;
  return FileInfo{kind,
                  info.dwVolumeSerialNumber,
                  join(info.nFileIndexHigh, info.nFileIndexLow),
                  join(info.nFileSizeHigh, info.nFileSizeLow),
                  last_write,
                  last_write % kSecond == 0,
                  info.nNumberOfLinks};
}

// The folder of path in the system's form ("." for a bare file name).
std::wstring FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return SystemPath(separator == std::string::npos ? "." : path.substr(0, separator + 1));
}

FsStatus DescribeHandle(HANDLE handle, FileInfo& info) {
  const DWORD file_type = ::GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION details{};
  if (file_type == FILE_TYPE_DISK && !::GetFileInformationByHandle(handle, &details)) {
    return LastError();
  }
  info = InfoOf(details, file_type);
  return FsStatus::Ok();
}

class WinInputFile final : public InputFile {
 public:
  explicit WinInputFile(UniqueFile file) : file_(std::move(file)) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    DWORD read = 0;
    const DWORD chunk = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
    if (!::ReadFile(file_.get(), buffer, chunk, &read, nullptr)) return LastError();
    got = read;
    return FsStatus::Ok();
  }
  FsStatus Describe(FileInfo& info) override { return DescribeHandle(file_.get(), info); }

 private:
  UniqueFile file_;
};

// A named mutex per file, named after its volume and index: the same for every name and path form
// of the file. A mutex whose process ended is abandoned, and the next run takes it over.
class WinRunLock final : public RunLock {
 public:
  explicit WinRunLock(UniqueHandle mutex) : mutex_(std::move(mutex)) {}
  ~WinRunLock() override { ::ReleaseMutex(mutex_.get()); }
  WinRunLock(const WinRunLock&) = delete;
  WinRunLock& operator=(const WinRunLock&) = delete;

 private:
  UniqueHandle mutex_;
};

std::wstring RunMutexName(const FileInfo& file) {
  std::wstring name = L"Local\\tervane-line-changer-run-";
  const auto append_hex = [&name](std::uint64_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
      name += L"0123456789abcdef"[(value >> shift) & 15];
    }
  };
  append_hex(file.volume, 8);
  name += L'-';
  append_hex(file.index, 16);
  return name;
}

class WinOutputFile final : public OutputFile {
 public:
  // flusher is a second handle of the file for the flushes made while it is written (a call on a
  // handle waits for any other call on the same handle to end); without one the whole file is
  // flushed at the end.
  WinOutputFile(UniqueFile file, UniqueFile flusher)
      : file_(std::move(file)),
        flusher_(std::move(flusher)),
        flush_(
            [handle = flusher_.get()] {
              return ::FlushFileBuffers(handle) ? FsStatus::Ok() : LastError();
            },
            flusher_ ? BackgroundFlush::kDefaultStep : UINT64_MAX) {}
  FsStatus Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!::WriteFile(file_.get(), data, chunk, &written, nullptr)) return LastError();
      data += written;
      size -= written;
      flush_.Written(written);
    }
    return FsStatus::Ok();
  }
  FsStatus Commit() override {
    if (FsStatus status = flush_.Finish(); !status.ok()) return status;
    flusher_.reset();
    if (!::FlushFileBuffers(file_.get())) return LastError();
    if (!::CloseHandle(file_.release())) return LastError();
    return FsStatus::Ok();
  }

 private:
  UniqueFile file_;
  UniqueFile flusher_;
  // Declared after the handles: its thread ends before they are closed.
  BackgroundFlush flush_;
};

// Clears the read-only attribute for the length of a step that a read-only file refuses, and
// puts it back afterwards unless told that the file is gone.
class WritableForAWhile {
 public:
  explicit WritableForAWhile(const std::wstring& path)
      : path_(path), attributes_(::GetFileAttributesW(path.c_str())) {
    if (attributes_ != INVALID_FILE_ATTRIBUTES && (attributes_ & FILE_ATTRIBUTE_READONLY)) {
      cleared_ = ::SetFileAttributesW(path.c_str(), attributes_ & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
  }
  WritableForAWhile(const WritableForAWhile&) = delete;
  WritableForAWhile& operator=(const WritableForAWhile&) = delete;
  ~WritableForAWhile() {
    if (cleared_) ::SetFileAttributesW(path_.c_str(), attributes_);
  }
  // The attributes the file had, to give to whatever now stands in its place.
  DWORD attributes() const { return attributes_; }
  bool was_read_only() const { return cleared_; }
  void Forget() { cleared_ = false; }

 private:
  std::wstring path_;
  DWORD attributes_;
  bool cleared_ = false;
};

class WinFileSystem final : public FileSystem {
 public:
  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override {
    UniqueFile handle(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle) return LastError();
    FileInfo info;
    if (FsStatus status = DescribeHandle(handle.get(), info); !status.ok()) return status;
    // Device names (NUL, COM1, ...) and pipes open like files; none of them is a save.
    if (info.kind != FileKind::kRegular) {
      return FsStatus::Fail(FsErrc::kNotRegularFile, "not a regular file");
    }
    file = std::make_unique<WinInputFile>(std::move(handle));
    return FsStatus::Ok();
  }

  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override {
    // No access asked for: the file is only identified, so no program's sharing refuses it.
    const UniqueFile file(::CreateFileW(SystemPath(path).c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return LastError();
    if (FsStatus status = DescribeHandle(file.get(), locked); !status.ok()) return status;
    UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, RunMutexName(locked).c_str()));
    if (!mutex) return LastError();
    const DWORD waited = ::WaitForSingleObject(mutex.get(), 0);
    if (waited == WAIT_TIMEOUT) return FsStatus::Fail(FsErrc::kBusy, "busy");
    if (waited == WAIT_FAILED) return LastError();
    lock = std::make_unique<WinRunLock>(std::move(mutex));
    return FsStatus::Ok();
  }

  void PauseBeforeRetry() override { ::Sleep(50); }

  FsStatus CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override {
    // Shared for writing so that a second handle can flush it while it is written: other runs
    // of this program wait for this run's claim, and no other program uses the name.
    const std::wstring wide = SystemPath(path);
    UniqueFile handle(::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return LastError();
    UniqueFile flusher(::CreateFileW(wide.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    file = std::make_unique<WinOutputFile>(std::move(handle), std::move(flusher));
    return FsStatus::Ok();
  }

  FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) override {
    info.reset();
    if (path.empty()) return FsStatus::Ok();
    const UniqueFile handle(::CreateFileW(
        SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr));
    if (!handle) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
          error == ERROR_INVALID_NAME) {
        return FsStatus::Ok();
      }
      return ErrorStatus(error);
    }
    FileInfo described;
    if (FsStatus status = DescribeHandle(handle.get(), described); !status.ok()) return status;
    info = described;
    return FsStatus::Ok();
  }

  FsStatus ResolveLink(const std::string& path, std::string& target) override {
    const std::wstring wide = SystemPath(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    const bool marked_as_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    std::wstring final_path;
    if (FsStatus status = FinalPath(wide, final_path); !status.ok()) {
      // Some file systems cannot tell; a path that is no link is then taken as it stands.
      if (marked_as_link) return status;
      target = path;
      return FsStatus::Ok();
    }
    // Wine shows the host's links as plain files; their final path still differs from the path.
    const std::wstring final_plain = WithoutLongPrefix(final_path);
    const std::wstring full_plain = WithoutLongPrefix(FullPath(wide));
    const bool same =
        ::CompareStringOrdinal(final_plain.c_str(), -1, full_plain.c_str(), -1, TRUE) == CSTR_EQUAL;
    target = marked_as_link || !same ? PersonPath(final_path) : path;
    return FsStatus::Ok();
  }

  FsStatus Rename(const std::string& from, const std::string& to) override {
    const std::wstring wide_from = SystemPath(from), wide_to = SystemPath(to);
    return WithRetries([&] { return ::MoveFileExW(wide_from.c_str(), wide_to.c_str(), 0); });
  }

  FsStatus Remove(const std::string& path) override {
    const std::wstring wide = SystemPath(path);
    WritableForAWhile writable(wide);
    FsStatus status = WithRetries([&] { return ::DeleteFileW(wide.c_str()); });
    if (status.ok()) writable.Forget();
    return status;
  }

  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override {
    const std::wstring wide_path = SystemPath(path), wide_replacement = SystemPath(replacement),
                       wide_backup = SystemPath(backup);
    // ReplaceFileW keeps the file's attributes and security on the new content, but refuses to
    // replace a read-only file.
    WritableForAWhile writable(wide_path);
    FsStatus status = WithRetries([&] {
      if (::ReplaceFileW(wide_path.c_str(), wide_replacement.c_str(), wide_backup.c_str(),
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return true;
      }
      const DWORD error = ::GetLastError();
      if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The file already went to the backup name: give it its own name back.
        ::MoveFileExW(wide_backup.c_str(), wide_path.c_str(), 0);
      }
      ::SetLastError(error);
      return false;
    });
    if (status.ok() && writable.was_read_only()) {
      // Both the new content and the former one, now the backup, are read-only as the file was.
      ::SetFileAttributesW(wide_path.c_str(), writable.attributes());
      ::SetFileAttributesW(wide_backup.c_str(), writable.attributes());
      writable.Forget();
    }
    return status;
  }

  // Windows keeps the file's owner and security on the new content (ReplaceFileW).
  FsStatus CanKeepOwner(const std::string&) override { return FsStatus::Ok(); }

  FsStatus CanTakeName(const std::string& path) override {
    // Opening with a right asks the system's own access check, and writes nothing.
    const UniqueFile folder(::CreateFileW(FolderOf(path).c_str(), FILE_ADD_FILE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
    if (!folder) return LastError();
    // What stands at the name must let itself be moved: another program may hold it open
    // without letting others delete it.
    const UniqueFile entry(::CreateFileW(
        SystemPath(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr));
    if (!entry) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return ErrorStatus(error);
      }
    }
    return FsStatus::Ok();
  }

  FsStatus CanHold(const std::string& path, std::uint64_t size) override {
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(FolderOf(path).c_str(), &available, nullptr, nullptr)) {
      return LastError();
    }
    if (available.QuadPart < size) return ErrorStatus(ERROR_DISK_FULL);
    return FsStatus::Ok();
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<WinFileSystem>(); }

}  // namespace tervane

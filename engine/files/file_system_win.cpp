// The file system on Windows, through the W functions so that any path the system takes works.
// Only functions that Windows 7 SP1 has.
#include "file_system_win.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "background_flush.h"
#include "file_names.h"
#include "file_system.h"
#include "handles_win.h"
#include "run_texts.h"
#include "utf16_win.h"
#include "win_file_facts.h"

namespace tervane {

namespace win_fs {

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

// The NT status of the thread's last failed call, which tells apart what GetLastError gives as
// one error (an access denied for a file whose deletion is pending, and a plain refusal). Looked up
// once, before any call whose failure it is asked about.
using LastNtStatusFunction = LONG(WINAPI*)();
const LastNtStatusFunction kRtlGetLastNtStatus =
    reinterpret_cast<LastNtStatusFunction>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));

SystemError LastSystemError() {
  const DWORD code = ::GetLastError();
  return {code, kRtlGetLastNtStatus ? static_cast<DWORD>(kRtlGetLastNtStatus()) : 0};
}

FsStatus ErrorStatus(SystemError error) {
  const FsErrc errc =
      (error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND) ? FsErrc::kNotFound
      : (error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS)
          ? FsErrc::kAlreadyExists
      : win_facts::IsTransientError(error.code, error.nt_status) ? FsErrc::kTransient
                                                                 : FsErrc::kOther;
  return FsStatus::Fail(errc, SystemErrorText(error.code));
}

// An error that no call gave, but the program's own judgement.
FsStatus ErrorStatus(DWORD code) { return ErrorStatus(SystemError{code, 0}); }

FsStatus LastError() { return ErrorStatus(LastSystemError()); }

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

FsStatus Done(BOOL succeeded) { return succeeded ? FsStatus::Ok() : LastError(); }

namespace {

std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

FileInfo InfoOf(const BY_HANDLE_FILE_INFORMATION& info, DWORD file_type, DWORD reparse_tag,
                const win_facts::FileIds& ids, bool ids_survive_rename) {
  const FileKind kind =
      win_facts::KindOf(info.dwFileAttributes, reparse_tag, file_type == FILE_TYPE_DISK);
  win_facts::Identity identity = win_facts::IdentityOf(ids);
  // An id that a rename may change tells nothing across the run's renames: the file is then told
  // by what can be compared, as on a file system that gives no id.
  if (!ids_survive_rename) identity.known = false;
  const auto last_write = static_cast<std::int64_t>(
      Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  // In units of 100 ns: FAT keeps 2 s. NTFS shows a whole second only once in 10^7 writes, and the
  // run then merely reads the file once more.
  constexpr std::int64_t kSecond = 10'000'000;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const auto since_write =
      static_cast<std::int64_t>(Join(now.dwHighDateTime, now.dwLowDateTime)) - last_write;
  return FileInfo{kind,
                  info.dwVolumeSerialNumber,
                  identity.low,
                  Join(info.nFileSizeHigh, info.nFileSizeLow),
                  last_write,
                  last_write % kSecond == 0 || since_write < kRecentWriteSeconds * kSecond,
                  info.nNumberOfLinks,
                  identity.high,
                  identity.known,
                  (info.dwFileAttributes & FILE_ATTRIBUTE_ENCRYPTED) != 0};
}

// The folder of path in the system's form ("." for a bare file name).
std::wstring FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return SystemPath(separator == std::string::npos ? "." : path.substr(0, separator + 1));
}

// The name of the file system that holds an open file ("NTFS", "FAT32", ...), or empty where the
// system does not tell.
std::wstring FileSystemName(HANDLE handle) {
  wchar_t name[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, name,
                                       MAX_PATH + 1)) {
    return {};
  }
  return name;
}

// What a file system has learnt of the volumes it described, by their serial numbers: whether a
// rename keeps a file's id there. Each volume is asked once: under Wine every question about a
// volume is a call to another process, about a millisecond, and a run describes its files about
// ten times. The serial number tells volumes apart as the file's identity already takes it to.
class VolumeFacts {
 public:
  bool IdsSurviveRename(HANDLE handle, DWORD file_type, DWORD serial) {
    if (file_type != FILE_TYPE_DISK) return true;
    const std::lock_guard lock(mutex_);
    for (const auto& [known, survive] : volumes_) {
      if (known == serial) return survive;
    }
    const std::wstring name = FileSystemName(handle);
    const bool survive = win_facts::IdsSurviveRename(name);
    // A volume that did not tell is asked again next time.
    if (!name.empty()) volumes_.emplace_back(serial, survive);
    return survive;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<DWORD, bool>> volumes_;
};

// The reparse tag of an open file with these attributes; 0 where it is no reparse point. Only the
// tag tells a link from a file that a file-system filter keeps (a synced folder's file, a
// compressed or deduplicated one).
FsStatus ReparseTagOf(HANDLE handle, DWORD attributes, DWORD& reparse_tag) {
  reparse_tag = 0;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return FsStatus::Ok();
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
    return LastError();
  }
  reparse_tag = tag.ReparseTag;
  return FsStatus::Ok();
}

// What stands open at handle, without its identity: its kind.
// These are the file's own facts, which the system gives without asking its volume.
FsStatus DescribeKind(HANDLE handle, FileKind& kind) {
  const DWORD file_type = ::GetFileType(handle);
  FILE_BASIC_INFO basic{};
  DWORD reparse_tag = 0;
  if (file_type == FILE_TYPE_DISK) {
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
      return LastError();
    }
    if (FsStatus status = ReparseTagOf(handle, basic.FileAttributes, reparse_tag); !status.ok()) {
      return status;
    }
  }
  kind = win_facts::KindOf(basic.FileAttributes, reparse_tag, file_type == FILE_TYPE_DISK);
  return FsStatus::Ok();
}

// Describes an open file, with what volumes has learnt.
FsStatus DescribeHandle(HANDLE handle, VolumeFacts& volumes, FileInfo& info) {
  const DWORD file_type = ::GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION details{};
  DWORD reparse_tag = 0;
  win_facts::FileIds ids;
  if (file_type == FILE_TYPE_DISK) {
    if (!::GetFileInformationByHandle(handle, &details)) return LastError();
    if (FsStatus status = ReparseTagOf(handle, details.dwFileAttributes, reparse_tag);
        !status.ok()) {
      return status;
    }
    // The 128-bit id, from Windows 8 on: the 64-bit index is not unique on every file system.
    // Where there is none, the id stays zero and the index is taken.
    FILE_ID_INFO id{};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
      static_assert(sizeof id.FileId.Identifier == sizeof ids.id128);
      std::memcpy(ids.id128.data(), id.FileId.Identifier, sizeof ids.id128);
    }
    ids.index = Join(details.nFileIndexHigh, details.nFileIndexLow);
  }
  info = InfoOf(details, file_type, reparse_tag, ids,
                volumes.IdsSurviveRename(handle, file_type, details.dwVolumeSerialNumber));
  return FsStatus::Ok();
}

// What stands at path itself, a link not followed.
FsStatus KindAtName(const std::wstring& path, FileKind& kind) {
  const UniqueFile handle(::CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) return LastError();
  return DescribeKind(handle.get(), kind);
}

class WinInputFile final : public InputFile {
 public:
  WinInputFile(UniqueFile file, std::shared_ptr<VolumeFacts> volumes)
      : file_(std::move(file)), volumes_(std::move(volumes)) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    DWORD read = 0;
    const DWORD chunk = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
    if (!::ReadFile(file_.get(), buffer, chunk, &read, nullptr)) return LastError();
    got = read;
    return FsStatus::Ok();
  }
  FsStatus Describe(FileInfo& info) override {
    return DescribeHandle(file_.get(), *volumes_, info);
  }

 private:
  UniqueFile file_;
  std::shared_ptr<VolumeFacts> volumes_;
};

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

// Of a file's attributes, those that SetFileAttributesW sets; the others (compressed, encrypted,
// a reparse point, ...) it refuses or ignores.
DWORD SettableAttributes(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return attributes;
  constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD settable = attributes & kSettable;
  return settable == 0 ? FILE_ATTRIBUTE_NORMAL : settable;
}

DWORD WithoutReadOnly(DWORD attributes) {
  const DWORD rest = attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
  return rest == 0 ? FILE_ATTRIBUTE_NORMAL : rest;
}

// Whether path is on a network share or a mapped network drive, whose server sets owners.
bool IsOnNetwork(const std::string& path) {
  const std::wstring full = FullPath(SystemPath(path));
  std::wstring root(full.size() + 2, L'\0');
  if (!::GetVolumePathNameW(full.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return false;
  }
  return ::GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

// Flushes the file at path to the disk, through a handle opened for writing, which the flush
// needs; does nothing where it cannot be opened so.
void FlushAtName(const std::wstring& path) {
  const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  if (file) ::FlushFileBuffers(file.get());
}

// Clears the read-only attribute for the length of a step that a read-only file refuses, and
// puts it back afterwards unless told that the file is gone.
class WritableForAWhile {
 public:
  explicit WritableForAWhile(const std::wstring& path)
      : path_(path), attributes_(SettableAttributes(::GetFileAttributesW(path.c_str()))) {
    if (attributes_ != INVALID_FILE_ATTRIBUTES && (attributes_ & FILE_ATTRIBUTE_READONLY)) {
      cleared_ = ::SetFileAttributesW(path.c_str(), WithoutReadOnly(attributes_));
    }
  }
  WritableForAWhile(const WritableForAWhile&) = delete;
  WritableForAWhile& operator=(const WritableForAWhile&) = delete;
  ~WritableForAWhile() {
    if (cleared_) GiveAttributes(path_, attributes_);
  }
  // Gives the file at path attributes (of those SetFileAttributesW sets); where the system
  // refuses them all, the read-only one at least, which keeps the file from being written.
  static void GiveAttributes(const std::wstring& path, DWORD attributes) {
    if (!::SetFileAttributesW(path.c_str(), attributes)) {
      ::SetFileAttributesW(path.c_str(), attributes & FILE_ATTRIBUTE_READONLY);
    }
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

// Steps that another program refuses for a moment fail with kTransient and are not tried again
// here: the run's retrying file system waits them out.
class WinFileSystem final : public FileSystem {
 public:
  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override {
    UniqueFile handle(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle) {
      const SystemError error = LastSystemError();
      // A folder refuses to open as a file with the answer a file held for a moment gives.
      const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
      if (error.code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return FsStatus::Fail(FsErrc::kNotRegularFile, std::string(kNotAFile));
      }
      return ErrorStatus(error);
    }
    FileKind kind = FileKind::kOther;
    if (FsStatus status = DescribeKind(handle.get(), kind); !status.ok()) return status;
    // Device names (NUL, COM1, ...) and pipes open like files; none of them is a save.
    if (kind != FileKind::kRegular) {
      return FsStatus::Fail(FsErrc::kNotRegularFile, std::string(kNotAFile));
    }
    file = std::make_unique<WinInputFile>(std::move(handle), volumes_);
    return FsStatus::Ok();
  }

  // Shares reading and deletion only: ReplaceFileW opens the file with GENERIC_READ, DELETE and
  // SYNCHRONIZE and shares everything, so it goes through, while every open for writing is refused
  // (and this open is refused while another program has the file open for writing).
  FsStatus HoldForSwap(const std::string& path, std::unique_ptr<InputFile>& held) override {
    UniqueFile handle(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle) return LastError();
    held = std::make_unique<WinInputFile>(std::move(handle), volumes_);
    return FsStatus::Ok();
  }

  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override {
    // Read access, which a lock needs, shared with everything, so that no program's sharing
    // refuses it and the file can still be read, written, renamed and replaced by others.
    // LockFileEx asks for a handle with GENERIC_READ or GENERIC_WRITE.
    UniqueFile file(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) return LastError();
    if (FsStatus status = DescribeHandle(file.get(), *volumes_, locked); !status.ok()) {
      return status;
    }
    return LockClaimByte(std::move(file), path, locked, lock);
  }

  void PauseBeforeRetry() override { ::Sleep(static_cast<DWORD>(kRetryPause.count())); }
  // The system's tick count, which every Windows has: the run library's steady clock would import
  // functions that Windows 7 lacks.
  std::chrono::steady_clock::time_point Now() override {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(::GetTickCount64())));
  }

  FsStatus CreateNew(const std::string& path, bool encrypted,
                     std::unique_ptr<OutputFile>& file) override {
    // Shared for writing so that a second handle can flush it while it is written: other runs
    // of this program wait for this run's claim, and no other program uses the name.
    const std::wstring wide = SystemPath(path);
    const DWORD attributes = encrypted ? FILE_ATTRIBUTE_ENCRYPTED : FILE_ATTRIBUTE_NORMAL;
    UniqueFile handle(::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_NEW, attributes, nullptr));
    if (!handle) {
      FsStatus status = LastError();
      const DWORD folder = ::GetFileAttributesW(FolderOf(path).c_str());
      if (status.errc == FsErrc::kNotFound && folder != INVALID_FILE_ATTRIBUTES &&
          (folder & FILE_ATTRIBUTE_DIRECTORY)) {
        status.message += kFolderProtected;
      }
      return status;
    }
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
      const SystemError error = LastSystemError();
      if (error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND ||
          error.code == ERROR_INVALID_NAME) {
        return FsStatus::Ok();
      }
      return ErrorStatus(error);
    }
    FileInfo described;
    if (FsStatus status = DescribeHandle(handle.get(), *volumes_, described); !status.ok()) {
      return status;
    }
    info = described;
    return FsStatus::Ok();
  }

  FsStatus ResolveLink(const std::string& path, std::string& target) override {
    const std::wstring wide = SystemPath(path);
    FileKind kind = FileKind::kOther;
    if (FsStatus status = KindAtName(wide, kind); !status.ok()) return status;
    const bool marked_as_link = kind == FileKind::kSymbolicLink;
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
    // Written through, as the POSIX side flushes the folder after a rename: the new name is on
    // the disk when the call returns.
    return Done(::MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH));
  }

  FsStatus Remove(const std::string& path) override {
    const std::wstring wide = SystemPath(path);
    WritableForAWhile writable(wide);
    FsStatus status = Done(::DeleteFileW(wide.c_str()));
    if (status.ok()) writable.Forget();
    return status;
  }

  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override {
    const std::wstring wide_path = SystemPath(path), wide_replacement = SystemPath(replacement),
                       wide_backup = SystemPath(backup);
    // ReplaceFileW keeps the file's attributes and security on the new content, but refuses to
    // replace a read-only file; the access list it passes on only where it may.
    const AccessList access = AccessListOf(wide_path);
    WritableForAWhile writable(wide_path);
    if (!::ReplaceFileW(wide_path.c_str(), wide_replacement.c_str(), wide_backup.c_str(),
                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
      const SystemError error = LastSystemError();
      if (error.code != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) return ErrorStatus(error);
      // The file went to the backup name, the new content kept its own: the file keeps its
      // attributes there, and whoever gives it its name back gives them with it.
      if (writable.was_read_only()) {
        WritableForAWhile::GiveAttributes(wide_backup, writable.attributes());
      }
      writable.Forget();
      return FsStatus::Fail(FsErrc::kSwapHalfDone, SystemErrorText(error.code));
    }
    // ReplaceFileW does not write through: the swap is on the disk once the file at its name is
    // flushed (on NTFS that commits the journal, which holds the renames). Where another program
    // keeps others from writing the file, the system flushes it in its own time.
    FlushAtName(wide_path);
    // The new content takes every attribute the file had (hidden, system, read-only, ...) on every
    // run: what ReplaceFileW merges differs between systems (under Wine it merges none).
    if (writable.attributes() != INVALID_FILE_ATTRIBUTES) {
      WritableForAWhile::GiveAttributes(wide_path, writable.attributes());
    }
    // The former content, now the backup, is read-only as the file was.
    if (writable.was_read_only()) {
      WritableForAWhile::GiveAttributes(wide_backup, writable.attributes());
    }
    writable.Forget();
    // The swap is done; an access list that the new content did not get is said, not hidden.
    if (!KeepAccessList(access, wide_path))
      return FsStatus{FsErrc::kNone, std::string(kAccessListNotKept)};
    return FsStatus::Ok();
  }

  // ReplaceFileW gives the new content the file's access rights but not its owner: the new file
  // keeps the owner it was created with (this process's default owner; on a share, the server's
  // choice). So the new file is given the file's owner where the token may, and a file that another
  // account owns is refused otherwise, or it would pass from that account to this one; on a volume
  // that keeps no owners (FAT32, exFAT) there is nothing to pass.
  FsStatus CanKeepOwner(const std::string& path) override {
    const UniqueFile file(::CreateFileW(SystemPath(path).c_str(), READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return LastError();
    return CanKeepOwnerOf(file.get(), IsOnNetwork(path));
  }

  FsStatus GiveOwner(const std::string& path, const std::string& replacement) override {
    const UniqueFile file(::CreateFileW(SystemPath(path).c_str(), READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return LastError();
    return GiveOwnerOf(file.get(), SystemPath(replacement), IsOnNetwork(path));
  }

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
      const SystemError error = LastSystemError();
      if (error.code != ERROR_FILE_NOT_FOUND && error.code != ERROR_PATH_NOT_FOUND) {
        return ErrorStatus(error);
      }
    }
    return FsStatus::Ok();
  }

  FsStatus ListFolder(const std::string& path, std::vector<std::string>& names) override {
    names.clear();
    std::wstring pattern = FolderOf(path);
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const UniqueFind search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr, 0));
    if (!search) return LastError();
    do {
      const std::wstring_view name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(WideToUtf8(name));
    } while (::FindNextFileW(search.get(), &found));
    const SystemError error = LastSystemError();
    if (error.code != ERROR_NO_MORE_FILES) return ErrorStatus(error);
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

 private:
  std::shared_ptr<VolumeFacts> volumes_ = std::make_shared<VolumeFacts>();
};

}  // namespace

}  // namespace win_fs

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
  return std::make_unique<win_fs::WinFileSystem>();
}

}  // namespace tervane

// The claim of runs on a file on Windows: a lock on the claim byte, and a named mutex where the
// file system keeps no byte-range locks.
#include <windows.h>

#include <memory>
#include <string>

#include "file_names.h"
#include "file_system_win.h"
#include "handles_win.h"
#include "run_texts.h"

namespace tervane::win_fs {

namespace {

// The claim byte (kClaimByteOffset): Windows enforces byte-range locks on reads and writes, and no
// program reads or writes so far beyond a file's end.
constexpr auto kClaimByteHigh = static_cast<DWORD>(kClaimByteOffset >> 32);
constexpr auto kClaimByteLow = static_cast<DWORD>(kClaimByteOffset & 0xFFFFFFFF);
// What a file system that takes no lock so far beyond a file's end answers
// (ERROR_INVALID_LOCK_RANGE, which older headers lack).
constexpr DWORD kErrorInvalidLockRange = 307;

// A lock on the claim byte of the file, through a handle of its own: kept by the system for every
// name and path form of the file, seen by runs in every logon session, and dropped with the handle,
// however the process ends.
class WinRunLock final : public RunLock {
 public:
  explicit WinRunLock(UniqueFile file) : file_(std::move(file)) {}
  ~WinRunLock() override {
    // The system drops a closed handle's locks only when it gets to it; unlocking is immediate.
    OVERLAPPED at{};
    at.Offset = kClaimByteLow;
    at.OffsetHigh = kClaimByteHigh;
    ::UnlockFileEx(file_.get(), 0, 1, 0, &at);
  }
  WinRunLock(const WinRunLock&) = delete;
  WinRunLock& operator=(const WinRunLock&) = delete;

 private:
  UniqueFile file_;
};

// Where the file system keeps no byte-range locks (some network redirectors), a named mutex per
// file, named after its volume and index, in the namespace all logon sessions share. A mutex whose
// process ended is abandoned, and the next run takes it over.
class WinMutexRunLock final : public RunLock {
 public:
  explicit WinMutexRunLock(UniqueHandle mutex) : mutex_(std::move(mutex)) {}
  ~WinMutexRunLock() override { ::ReleaseMutex(mutex_.get()); }
  WinMutexRunLock(const WinMutexRunLock&) = delete;
  WinMutexRunLock& operator=(const WinMutexRunLock&) = delete;

 private:
  UniqueHandle mutex_;
};

// Named after the file's identity where the file system gives one, else after its path as the
// system compares names: two files never share a mutex, so runs on them never wait for each other.
std::wstring RunMutexName(const std::string& path, const FileInfo& file) {
  // ASCII only, so each byte widens to its own character.
  const std::string name =
      "Global\\tervane-line-changer-run-" +
      (file.identity_known ? HexDigits(file.volume, 8) + "-" + HexDigits(file.index_high, 16) +
                                 HexDigits(file.index, 16)
                           : "name-" + HexDigits(WorkNameHash(WorkNameKey(path)), 16));
  return std::wstring(name.begin(), name.end());
}

FsStatus LockByMutex(const std::string& path, const FileInfo& file,
                     std::unique_ptr<RunLock>& lock) {
  UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, RunMutexName(path, file).c_str()));
  if (!mutex) {
    const DWORD error = ::GetLastError();
    // Another user's run made the mutex, with rights for that user only.
    if (error == ERROR_ACCESS_DENIED) return FsStatus::Fail(FsErrc::kBusy, std::string(kHeldByRun));
    return ErrorStatus(error);
  }
  const DWORD waited = ::WaitForSingleObject(mutex.get(), 0);
  if (waited == WAIT_TIMEOUT) return FsStatus::Fail(FsErrc::kBusy, std::string(kHeldByRun));
  if (waited == WAIT_FAILED) return LastError();
  lock = std::make_unique<WinMutexRunLock>(std::move(mutex));
  return FsStatus::Ok();
}

}  // namespace

FsStatus LockClaimByte(UniqueFile file, const std::string& path, const FileInfo& locked,
                       std::unique_ptr<RunLock>& lock) {
  OVERLAPPED at{};
  at.Offset = kClaimByteLow;
  at.OffsetHigh = kClaimByteHigh;
  if (::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    lock = std::make_unique<WinRunLock>(std::move(file));
    return FsStatus::Ok();
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
    return FsStatus::Fail(FsErrc::kBusy, SystemErrorText(error));
  }
  if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION &&
      error != ERROR_INVALID_PARAMETER && error != kErrorInvalidLockRange) {
    return ErrorStatus(error);
  }
  return LockByMutex(path, locked, lock);
}

}  // namespace tervane::win_fs

// Another run's claim on a file, taken as the program takes it (a lock on one byte far beyond the
// file's end, kClaimByteOffset), held until Release or the end of the object. A run started
// meanwhile finds the file busy and waits for it, so that a test can act while a run is certainly
// on and has touched nothing.
#pragma once

#include <filesystem>

#include "file_system.h"

#ifdef _WIN32
#include <windows.h>

#include "handles_win.h"
#else
#include <fcntl.h>

#include "handles_posix.h"
#endif

namespace tervane::test {

class HeldClaim {
 public:
#ifdef _WIN32
  explicit HeldClaim(const std::filesystem::path& path)
      // Read access only, as the program's own claim: a program that holds a save open for
      // writing keeps a run from reading it.
      : file_(::CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kClaimByteOffset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(kClaimByteOffset >> 32);
    held_ = file_ && ::LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                                  0, 1, 0, &at);
  }
#else
  explicit HeldClaim(const std::filesystem::path& path)
      // A write lock, which the program's claim meets, needs the file open for writing.
      : file_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    // A lock of the open file, as the program's, so that it holds against this process's runs too.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(kClaimByteOffset);
    range.l_len = 1;
    held_ = file_ && ::fcntl(file_.get(), F_OFD_SETLK, &range) == 0;
  }
#endif
  // Whether the claim was taken.
  bool held() const { return held_; }
  // Lets go of the claim.
  void Release() {
    file_.reset();
    held_ = false;
  }

 private:
#ifdef _WIN32
  UniqueFile file_;
#else
  UniqueFd file_;
#endif
  bool held_ = false;
};

}  // namespace tervane::test

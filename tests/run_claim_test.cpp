// The claim a run takes on a file is a lock on one byte far beyond its end, the same byte for the
// POSIX and the Windows program, so that each sees the other's (a Windows program under Wine and
// a native one share byte-range locks). Here another program's lock on that byte is taken the
// system's own way.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "file_bytes.h"
#include "file_system.h"
#include "temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "handles_win.h"
#else
#include <fcntl.h>

#include "handles_posix.h"
#endif

namespace tervane {
namespace {

using test::TempFolder;
using test::WriteBytes;

// Another program's lock on the claim byte, held until destroyed; whether it got it.
class OtherProgramsLock {
 public:
#ifdef _WIN32
  explicit OtherProgramsLock(const std::string& path)
      : file_(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFF0;
    held_ = file_ && ::LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                                  0, 1, 0, &at);
  }
#else
  explicit OtherProgramsLock(const std::string& path) : file_(::open(path.c_str(), O_RDWR)) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0x7FFFFFF0'00000000;
    range.l_len = 1;
    held_ = file_ && ::fcntl(file_.get(), F_OFD_SETLK, &range) == 0;
  }
#endif
  bool held() const { return held_; }

 private:
#ifdef _WIN32
  UniqueFile file_;
#else
  UniqueFd file_;
#endif
  bool held_ = false;
};

TEST(RunClaimTest, AnotherProgramsLockOnTheClaimByteMakesTheFileBusy) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "[W]\r\n");
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  std::unique_ptr<RunLock> lock;
  FileInfo locked;
  {
    const OtherProgramsLock other(path);
    ASSERT_TRUE(other.held());
    const FsStatus status = fs->LockRuns(path, lock, locked);
    EXPECT_EQ(status.errc, FsErrc::kBusy) << status.message;
    EXPECT_EQ(lock, nullptr);
  }
  const FsStatus status = fs->LockRuns(path, lock, locked);
  EXPECT_TRUE(status.ok()) << status.message;
}

TEST(RunClaimTest, ARunsClaimKeepsAnotherProgramsLockOffTheClaimByteUntilItEnds) {
  TempFolder dir;
  const std::string path = dir.File("world.scp");
  WriteBytes(path, "[W]\r\n");
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  std::unique_ptr<RunLock> lock;
  FileInfo locked;
  ASSERT_TRUE(fs->LockRuns(path, lock, locked).ok());
  EXPECT_FALSE(OtherProgramsLock(path).held());
  lock.reset();
  EXPECT_TRUE(OtherProgramsLock(path).held());
}

}  // namespace
}  // namespace tervane

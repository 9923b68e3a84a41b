// The rules the file system's interface sets for every implementation: what FileInfo tells of two
// names, and the claim of runs on a file, a lock on one byte far beyond its end, the same byte for
// the POSIX and the Windows program, so that each sees the other's (a Windows program under Wine
// and a native one share byte-range locks). Here another program's lock on that byte is taken the
// system's own way.
#include "file_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "file_bytes.h"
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
    at.Offset = static_cast<DWORD>(kClaimByteOffset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(kClaimByteOffset >> 32);
    held_ = file_ && ::LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                                  0, 1, 0, &at);
  }
#else
  explicit OtherProgramsLock(const std::string& path) : file_(::open(path.c_str(), O_RDWR)) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(kClaimByteOffset);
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

TEST(FileInfoTest, TwoNamesAreOneFileOnlyByAKnownIdentity) {
  FileInfo file;
  file.kind = FileKind::kRegular;
  file.volume = 5;
  file.index = 10;
  file.size = 100;
  file.last_write = 1000;
  const auto changed = [&file](auto change) {
    FileInfo other = file;
    change(other);
    return other;
  };
  const FileInfo unknown = changed([](FileInfo& f) { f.identity_known = false; });
  struct Case {
    std::string name;
    FileInfo a, b;
    bool same, maybe_same, unchanged;
  };
  const Case cases[] = {
      {"Itself", file, file, true, true, true},
      {"Written", file, changed([](FileInfo& f) { f.last_write = 2000; }), true, true, false},
      {"OtherIndex", file, changed([](FileInfo& f) { f.index = 11; }), false, false, false},
      {"OtherHighHalf", file, changed([](FileInfo& f) { f.index_high = 1; }), false, false, false},
      {"OtherVolume", file, changed([](FileInfo& f) { f.volume = 6; }), false, false, false},
      {"UnknownAlike", unknown, unknown, false, true, true},
      {"UnknownOnOneSide", file, unknown, false, true, true},
      {"UnknownWritten", unknown, changed([](FileInfo& f) {
         f.identity_known = false;
         f.size = 101;
       }),
       false, false, false},
      {"UnknownOnOtherVolume", unknown, changed([](FileInfo& f) {
         f.identity_known = false;
         f.volume = 6;
       }),
       false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.SameFileAs(c.b), c.same) << c.name;
    EXPECT_EQ(c.a.MaybeSameFileAs(c.b), c.maybe_same) << c.name;
    EXPECT_EQ(c.b.UnchangedSince(c.a), c.unchanged) << c.name;
  }
}

// The byte is shared with the program's other copies, older ones included: moved, it would let two
// versions run on one file at once.
TEST(ClaimByteTest, IsTheByteEveryVersionLocks) {
  EXPECT_EQ(kClaimByteOffset, 0x7FFFFFF0'00000000u);
}

TEST(ClaimByteTest, AnotherProgramsLockOnTheClaimByteMakesTheFileBusy) {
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

TEST(ClaimByteTest, ARunsClaimKeepsAnotherProgramsLockOffTheClaimByteUntilItEnds) {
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

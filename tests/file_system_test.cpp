// The rules the file system's interface sets for every implementation: what FileInfo tells of two
// names, and the claim of runs on a file, a lock on one byte far beyond its end, the same byte for
// the POSIX and the Windows program, so that each sees the other's (a Windows program under Wine
// and a native one share byte-range locks). Here another run's claim is taken the system's own way.
#include "file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "file_bytes.h"
#include "held_claim.h"
#include "temp_folder.h"

namespace tervane {
namespace {

using test::HeldClaim;
using test::TempFolder;
using test::WriteBytes;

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
    const HeldClaim other(std::filesystem::u8path(path));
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
  EXPECT_FALSE(HeldClaim(std::filesystem::u8path(path)).held());
  lock.reset();
  EXPECT_TRUE(HeldClaim(std::filesystem::u8path(path)).held());
}

}  // namespace
}  // namespace tervane

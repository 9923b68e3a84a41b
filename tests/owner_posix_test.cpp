// When a run on a POSIX system goes on although its new content could not be given the save's
// owner, group or permissions.
#include "owner_posix.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tervane {
namespace {

struct OwnerFailureCase {
  const char* why;
  int error;
  bool volume_keeps_owners;
  bool goes_on;
};

TEST(MayGoOnWithoutOwnerTest, GoesOnOnlyWhereTheVolumeKeepsNoOwners) {
  const OwnerFailureCase cases[] = {
      {"a driver without the call (fusefat)", ENOSYS, true, true},
      {"a driver without the call, known kind", ENOSYS, false, true},
      {"a driver that does not support it", EOPNOTSUPP, true, true},
      {"refused on FAT, exFAT or NTFS", EPERM, false, true},
      // Another user's save, or root squashed on a network share: the file would change hands.
      {"refused where owners are kept", EPERM, true, false},
      {"access denied", EACCES, false, false},
      {"a read-only volume", EROFS, false, false},
      {"an input/output error", EIO, false, false},
      {"the file gone meanwhile", ENOENT, true, false},
  };
  for (const OwnerFailureCase& c : cases) {
    EXPECT_EQ(MayGoOnWithoutOwner(c.error, c.volume_keeps_owners), c.goes_on) << c.why;
  }
}

}  // namespace
}  // namespace tervane

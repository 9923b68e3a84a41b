#include "win_file_facts.h"

namespace tervane::win_facts {

FileKind KindOf(std::uint32_t attributes, std::uint32_t reparse_tag, bool on_disk) {
  if (!on_disk) return FileKind::kOther;
  if ((attributes & kAttributeReparsePoint) &&
      (reparse_tag == kTagSymbolicLink || reparse_tag == kTagMountPoint)) {
    return FileKind::kSymbolicLink;
  }
  return (attributes & kAttributeDirectory) ? FileKind::kDirectory : FileKind::kRegular;
}

bool IsTransientError(std::uint32_t error) {
  switch (error) {
    case kErrorAccessDenied:  // also a file marked for deletion, until its last handle closes
    case kErrorSharingViolation:
    case kErrorLockViolation:
    case kErrorDeletePending:
    case kErrorUnableToRemoveReplaced:
    case kErrorUnableToMoveReplacement:
      return true;
    default:
      return false;
  }
}

Identity IdentityOf(const FileIds& ids) {
  Identity identity;
  for (std::size_t i = 0; i < 8; ++i) {
    identity.low |= std::uint64_t{ids.id128[i]} << (8 * i);
    identity.high |= std::uint64_t{ids.id128[8 + i]} << (8 * i);
  }
  if (identity.low != 0 || identity.high != 0) {
    identity.known = true;
    return identity;
  }
  // A 128-bit id is taken as a little-endian number; an NTFS id holds the 64-bit index in its low
  // half, so both ways of telling give one file the same identity.
  identity.low = ids.index;
  identity.known = ids.index != 0;
  return identity;
}

}  // namespace tervane::win_facts

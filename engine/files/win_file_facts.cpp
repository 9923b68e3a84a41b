/*
 * Turns raw Windows values into the decisions a run acts on: file kind, retry, owner, and
 * identity. The functions share no state and do not call one another, so they need no order. Each
 * result depends on the arguments alone.
 */
#include "win_file_facts.h"

#include <algorithm>

namespace tervane::win_facts {

FileKind KindOf(std::uint32_t attributes, std::uint32_t reparse_tag, bool on_disk) {
  if (!on_disk) return FileKind::kOther;
  // Tested before the directory bit, since a mount point carries both: attributes 0x410 with tag
  // 0xA0000003 give kSymbolicLink, not kDirectory.
  if ((attributes & kAttributeReparsePoint) &&
      (reparse_tag == kTagSymbolicLink || reparse_tag == kTagMountPoint)) {
    return FileKind::kSymbolicLink;
  }
  return (attributes & kAttributeDirectory) ? FileKind::kDirectory : FileKind::kRegular;
}

bool IsTransientError(std::uint32_t error, std::uint32_t nt_status) {
  switch (error) {
    case kErrorAccessDenied:
      return nt_status == kStatusDeletePending;
    case kErrorSharingViolation:
    case kErrorLockViolation:
    case kErrorDeletePending:
    case kErrorCloudFileInUse:
    case kErrorUnableToRemoveReplaced:
    case kErrorUnableToMoveReplacement:
      return true;
    default:
      return false;
  }
}

OwnerAction DecideOwner(const OwnerCase& owner_case) {
  // Comes first, so that the owner reported on such a volume never leads to a refusal.
  if (owner_case.volume == OwnerVolume::kKeepsNone) return OwnerAction::kKeep;
  switch (owner_case.save_owner) {
    case SaveOwner::kSameAsNewFile:
    case SaveOwner::kEveryone:
      return OwnerAction::kKeep;
    case SaveOwner::kRunningUser:
      return OwnerAction::kSet;
    case SaveOwner::kAdministrators:
      return owner_case.elevated ? OwnerAction::kSet : OwnerAction::kKeep;
    case SaveOwner::kOtherAccount:
      // Both conditions are needed: an elevated run on a network share is still refused.
      return owner_case.elevated && owner_case.volume == OwnerVolume::kLocal ? OwnerAction::kSet
                                                                             : OwnerAction::kRefuse;
  }
  // Reached only by a value outside the enumerators.
  return OwnerAction::kRefuse;
}

bool IdsSurviveRename(std::wstring_view file_system_name) {
  // Compared without case, in ASCII: the names the system gives are ASCII.
  const auto is = [file_system_name](std::wstring_view name) {
    // The four-iterator form also compares lengths, so FAT32 does not match FAT.
    return std::equal(file_system_name.begin(), file_system_name.end(), name.begin(), name.end(),
                      [](wchar_t given, wchar_t upper) {
                        // Only the given name is folded, so the names passed to is must be in
                        // upper case.
                        return (given >= L'a' && given <= L'z' ? given - L'a' + L'A' : given) ==
                               upper;
                      });
  };
  return !(is(L"FAT") || is(L"FAT12") || is(L"FAT16") || is(L"FAT32") || is(L"EXFAT") ||
           is(L"VFAT"));
}

Identity IdentityOf(const FileIds& ids) {
  Identity identity;
  for (std::size_t i = 0; i < 8; ++i) {
    // Widened before the shift, which reaches 56 bits. Byte 1 holding 0x02 adds 0x200 to low.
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

// How a run on POSIX systems gives its new content the save's owner, group and permissions.
#pragma once

namespace tervane {

// Whether a run may go on without the save's owner, group or permissions on its new content after
// setting them failed with error (an errno value): only where that loses nothing, on a volume that
// keeps none of them (FAT, exFAT, NTFS): its driver lacks the call (ENOSYS, EOPNOTSUPP), or
// refuses it (EPERM) on a volume known to keep no owners. Any other failure ends the run.
bool MayGoOnWithoutOwner(int error, bool volume_keeps_owners);

}  // namespace tervane

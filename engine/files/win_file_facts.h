// What the Windows file system's answers mean, as plain functions of the numbers it gives, so that
// they can be checked on any machine. The values are those of the Windows headers, which only
// *_win.cpp files may include.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file_system.h"

namespace tervane::win_facts {

// File attributes.
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;

// Reparse tags: only these two make a name lead elsewhere. The others (cloud files, compressed
// executables, deduplicated files, ...) are kept by a file-system filter on a file that is read and
// written like any other.
inline constexpr std::uint32_t kTagSymbolicLink = 0xA000000C;
inline constexpr std::uint32_t kTagMountPoint = 0xA0000003;

// System error codes.
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorLockViolation = 33;
inline constexpr std::uint32_t kErrorDeletePending = 303;
// A cloud file that the sync client holds (ERROR_CLOUD_FILE_IN_USE, which older headers lack).
inline constexpr std::uint32_t kErrorCloudFileInUse = 391;
inline constexpr std::uint32_t kErrorUnableToRemoveReplaced = 1175;
inline constexpr std::uint32_t kErrorUnableToMoveReplacement = 1176;

// The NT status behind an access denied for a file whose deletion is pending: its name stays
// until another program closes its last handle of it.
inline constexpr std::uint32_t kStatusDeletePending = 0xC0000056;

// The kind of what stands at a name, from its attributes and, for a reparse point, its tag.
// on_disk is false for what opens like a file but is none (a device, a pipe).
FileKind KindOf(std::uint32_t attributes, std::uint32_t reparse_tag, bool on_disk);

// Whether the error is one that a scanner, indexer or sync client causes by holding a file for a
// moment, so that the same call may well succeed a little later. An access denied is one only
// where the NT status behind it (nt_status) says that the file's deletion is pending; any other
// denial is a plain refusal, which no wait lifts.
bool IsTransientError(std::uint32_t error, std::uint32_t nt_status);

// The owner of a run's new file, against the save's, before the new file takes the save's name.
// ReplaceFileW keeps the new file's owner: the one Windows gave it as it was made (the token's
// default owner, which for an elevated member of Administrators is the Administrators group; on a
// network share, whatever the server sets).
enum class OwnerVolume {
  kKeepsNone,  // no FILE_PERSISTENT_ACLS: FAT32, exFAT; Windows reports Everyone there
  kLocal,      // a local volume that keeps owners (NTFS, ReFS)
  kNetwork,    // a network share or NAS: the server sets the owner of every file made through it
};
enum class SaveOwner {
  kSameAsNewFile,   // the new file got the save's owner (or no owner is told)
  kEveryone,        // the World SID
  kRunningUser,     // this process's user, where the new file got another (an elevated run's)
  kAdministrators,  // the Administrators group: a save an installer or an elevated game made
  kOtherAccount,    // any other account
};
enum class OwnerAction {
  kKeep,    // the new file keeps the owner it has
  kSet,     // the new file is given the save's owner
  kRefuse,  // the run is refused before the swap, with both accounts named
};
struct OwnerCase {
  OwnerVolume volume = OwnerVolume::kLocal;
  SaveOwner save_owner = SaveOwner::kSameAsNewFile;
  bool elevated = false;  // the token is elevated (its Administrators group may own files, and it
                          // holds the privilege to give a file any owner)
};

// What a run does about the new file's owner:
// - nothing where the volume keeps no owners, the new file already has the save's owner, or the
//   save's owner is Everyone;
// - gives the new file the save's owner where the token may: always its own user; as elevated,
//   the Administrators group, and on a local volume any account (the restore privilege);
// - keeps the player's own ownership for a save of the Administrators group that a run without
//   elevation rewrites (the game, run by the player, writes it too; ReplaceFileW refuses a save the
//   player may not write);
// - refuses another account's save otherwise.
OwnerAction DecideOwner(const OwnerCase& owner_case);

// Whether a file keeps its id when it is renamed on a volume of the named file system: FAT
// volumes make the id from the file's place in its folder, which a rename to a longer name moves.
bool IdsSurviveRename(std::wstring_view file_system_name);

// A file's identity as the file system gives it: the 128-bit id where there is one (all zero
// where the file system has none or the system is too old to tell), and the 64-bit index.
struct FileIds {
  std::array<std::uint8_t, 16> id128{};
  std::uint64_t index = 0;
};

// The identity a FileInfo takes: the 128-bit id where it is not zero, else the 64-bit index where
// that is not zero. Where both are zero, the file system gives no identity, and known is false.
struct Identity {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool known = false;
};
Identity IdentityOf(const FileIds& ids);

}  // namespace tervane::win_facts

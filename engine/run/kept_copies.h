// The kept copies of a save's former backups. The backup beside a save holds the content before
// the last run that changed it; where a run replaces that backup, the backup it replaces goes
// into a folder beside the save instead of being thrown away, so that a player who runs twice
// still has the save as it was before the first run. The folder keeps its oldest copy (the first
// original a run replaced) and the kKeptNewest newest ones, and no more.
//
// On disk, beside tervaneworld.scp: the folder "tervaneworld backups", and in it one file per
// copy, "NNNN YYYY-MM-DD HH.MM.SS.bak": its number (the first copy kept is 0001) and the local
// time at which it was kept. Neither the folder's name nor any name in it holds the save's base
// name followed by a ".", so nothing there is taken for a file that shares the save's backup
// (backup_sharers.h), and no game takes a copy for a save. Every step goes through the
// FileSystem, in an order after which a power cut at any moment leaves every content at a name:
//   - The folder is made under a work name beside the save ("~tervane-….new"), on the disk before
//     it is renamed to its own name, so that a folder at its name is always whole (a volume
//     without a journal, FAT or exFAT, can be cut off inside the making of a folder). The next
//     keep removes a work folder that a cut-off one left.
//   - Where the volume has hard links, a copy is moved in: its name in the folder is on the disk
//     before its old name goes. Elsewhere a move between folders could leave it at neither name,
//     so it is copied in under a work name ("~tervane-….tmp" in the folder), flushed, renamed to
//     its copy's name, and only then is its old name removed.
// docs/safety.md says why the folder is where it is and why the bound is what it is.
//
// Errors: Prepare throws RunFailure, as a run's steps do; the rest report in their FsStatus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace tervane {

// How many of the newest copies the folder keeps besides its oldest: an evening of trying other
// settings, while the folder stays a few times the save's size.
inline constexpr std::size_t kKeptNewest = 5;

// The folder of kept copies for the file at file (the file itself, not a link to it): the file's
// folder, its base name and " backups". Never fails.
std::string KeptFolder(std::string_view file);

struct KeptCopy {
  std::uint64_t number = 0;  // 1 for the first copy kept
  std::string name;          // its file name in the folder
  std::string path;          // the folder and the name
};

// The kept copies of the file at path (of the file a link leads to), oldest first; none where the
// folder is not there. Files in the folder whose names are no kept copy's (the player's own) are
// left out. Fails as FileSystem::ListFolder does.
FsStatus ListKeptCopies(const std::string& path, FileSystem& fs, std::vector<KeptCopy>& copies);

// The kept copy of the file at path that which names: its number ("3" or "0003") or its file
// name. Fails with kNotFound where there is none, else as ListKeptCopies.
FsStatus FindKeptCopy(const std::string& path, std::string_view which, FileSystem& fs,
                      KeptCopy& copy);

// Whether the files at a and b hold the same bytes. Fails as opening and reading do.
FsStatus SameContent(const std::string& a, const std::string& b, FileSystem& fs, bool& same);

// value in decimal, with zeros before it up to width digits. Never fails.
std::string Padded(std::uint64_t value, std::size_t width);

// The local time now as a copy's name shows it, "2026-12-18 05.10.33", as the player's clock
// reads (kept_copies_posix.cpp, kept_copies_win.cpp). Never fails.
std::string LocalTimeInName();

// Puts the former backups of one file into its folder of kept copies. Used while the run holds
// the file's claim.
class KeptCopies {
 public:
  KeptCopies(FileSystem& fs, const std::string& file);

  // Before a swap that replaces a backup: checks that the folder is there, or can be made, and
  // that a copy can be put in it. Throws RunFailure (kCannotKeep) where not. Changes nothing.
  void Prepare();

  // Moves the former backup at from into the folder as its newest copy (making the folder first
  // where it is not there), then removes the copies that are neither the oldest nor among the
  // kKeptNewest newest (a copy that cannot be removed stays until the next copy is kept). kept:
  // where the copy now is. Fails where from could not be kept; it then stays where it is (and,
  // where its copy was made but from could not be removed, is kept twice until FindKept finds it).
  FsStatus Keep(const std::string& from, std::string& kept);

  // Whether the file at path, as file describes it, is kept already: a move into the folder cut
  // off between its two names leaves a second name of it there, and a copy into the folder cut off
  // before the old name went leaves the newest copy with its content. kept: that copy's path.
  // Fails as ListFolder and reading do.
  FsStatus FindKept(const std::string& path, const FileInfo& file,
                    std::optional<std::string>& kept);

 private:
  // Makes the folder where nothing stands at its name; fails where something else than a folder
  // does (kNotRegularFile) or it cannot be made.
  FsStatus MakeFolder();
  // Renames from to the name of copy number, or of a later one where another run took it.
  FsStatus TakeNumber(const std::string& from, std::uint64_t number, std::string& kept);
  // Copies the file at from to work_copy_ (where nothing stands), flushed.
  FsStatus CopyToWorkName(const std::string& from);
  // Removes what stands at path (a folder where folder), where anything does.
  FsStatus RemoveIfThere(const std::string& path, FileKind kind);
  void RemoveBeyondBound();

  FileSystem& fs_;
  const std::string folder_;
  const std::string work_folder_;  // the folder while it is made, beside the save
  const std::string work_copy_;    // a copy while it is made, in the folder
};

}  // namespace tervane

// The names a run gives files on disk: the backup beside a save (its folder and base name with the
// extension "bak"), the work names of a run, and how this system separates folders and tells names
// apart (file_names_posix.cpp, file_names_win.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tervane {

// The characters that end a folder's name in a path on this system: "/" on POSIX, where a "\" is
// part of a file's name; "\" and "/" on Windows.
std::string_view FolderSeparators();

// Splits path into its folder (up to and including the last of separators) and the file name's
// part before its first "."; both empty for an empty path. Where "\" separates folders (Windows),
// a drive-relative path ("C:world.scp") keeps its drive as its folder. A file named " " (possible
// outside Windows) keeps its name like any other. Never fails.
void SplitPathAt(std::string_view path, std::string_view separators, std::string& folder,
                 std::string& base_name);

// SplitPathAt with this system's folder separators.
void SplitPath(std::string_view path, std::string& folder, std::string& base_name);

// folder + base name + ".bak".
std::string BackupPath(std::string_view path);

// The file named as path's last part, in the folder of beside: its path as beside spells the
// folder (a resolved spelling of it, say). Never fails.
std::string InFolderOf(std::string_view beside, std::string_view path);

// The names a run on a file works with beside it: the new content until it is swapped in, and the
// old backup while it steps aside. Short, so that they fit wherever the file's name fits; the same
// for every spelling of one file's path, and different for two files, so that a run finds what a
// run cut off before it left, and never takes another file's.
struct WorkNames {
  std::string temp;   // folder + "~tervane-" + 16 hex digits + ".tmp"
  std::string aside;  // the same with ".old"
};

// The last digits hex digits of value, in lower case, the most significant first, as work names
// and the names of the claims' mutexes spell a number. Never fails.
std::string HexDigits(std::uint64_t value, int digits);

// A 64-bit hash of a file's key (WorkNameKey), from which its work names are made: two files never
// share one in practice. Never fails.
std::uint64_t WorkNameHash(std::string_view key);

// The work names in folder for the file whose name, as the system tells files apart, is key.
// Never fails.
WorkNames WorkNamesIn(std::string_view folder, std::string_view key);

// The name of the file at path as this system tells two files apart: on POSIX the file's name in
// its folder byte for byte (names that differ in case are two files), its ASCII letters in lower
// case where the folder folds case (FAT, exFAT); on Windows its full path as
// the system compares names (absolute, trailing dots and spaces dropped, in upper case). Falls
// back to the path as given where the system cannot make it absolute; never fails.
std::string WorkNameKey(std::string_view path);

// WorkNamesIn the folder of path, for WorkNameKey(path).
WorkNames WorkNamesFor(std::string_view path);

}  // namespace tervane

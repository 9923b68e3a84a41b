/*
 * Derives the names of a save's backup and work files by string work, without opening a file
 * itself. SplitPathAt does the cutting for the rest, and the system's own separators and key rule
 * come from FolderSeparators and WorkNameKey. A work name joins the path's folder to a hash of its
 * key.
 */
#include "file_names.h"

#include <cstdint>

namespace tervane {

void SplitPathAt(std::string_view path, std::string_view separators, std::string& folder,
                 std::string& base_name) {
  // Cleared first, so an empty path leaves no old text; neither output may be the string that path
  // views.
  folder.clear();
  base_name.clear();
  if (path.empty()) return;
  // Only the file name's own first "." counts, so a "." in a folder name never moves the backup
  // out of the file's folder.
  const std::size_t separator = path.find_last_of(separators);
  std::size_t name_start = separator == std::string_view::npos ? 0 : separator + 1;
  const bool drive_letter =
      path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  // Without this, work names for "C:world.scp" would lose the drive and land in another folder.
  if (name_start == 0 && drive_letter && separators.find('\\') != std::string_view::npos) {
    name_start = 2;
  }
  folder.assign(path.substr(0, name_start));
  const std::string_view name = path.substr(name_start);
  // With no "." the whole name is kept; "world.v2.scp" gives "world".
  base_name.assign(name.substr(0, name.find('.')));
}

void SplitPath(std::string_view path, std::string& folder, std::string& base_name) {
  SplitPathAt(path, FolderSeparators(), folder, base_name);
}

std::string BackupPath(std::string_view path) {
  std::string folder, base_name;
  SplitPath(path, folder, base_name);
  return folder + base_name + ".bak";
}

std::string InFolderOf(std::string_view beside, std::string_view path) {
  std::string folder, base_name, path_folder;
  SplitPath(beside, folder, base_name);
  // Overwrites base_name, which is unused here; cutting by the folder's length keeps the
  // extension.
  SplitPath(path, path_folder, base_name);
  return folder + std::string(path.substr(path_folder.size()));
}

std::string HexDigits(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // Higher bits are dropped: 0x1234 with 2 digits gives "34". More than 16 digits would shift too
  // far.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
  return text;
}

std::uint64_t WorkNameHash(std::string_view key) {
  // FNV-1a over the key.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  // The cast keeps bytes above 0x7F from being sign-extended where char is signed, which would
  // change the hash.
  for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return hash;
}

WorkNames WorkNamesIn(std::string_view folder, std::string_view key) {
  const std::string stem = std::string(folder) + "~tervane-" + HexDigits(WorkNameHash(key), 16);
  return {stem + ".tmp", stem + ".old"};
}

WorkNames WorkNamesFor(std::string_view path) {
  std::string folder, base_name;
  SplitPath(path, folder, base_name);
  return WorkNamesIn(folder, WorkNameKey(path));
}

}  // namespace tervane

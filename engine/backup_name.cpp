#include "backup_name.h"

#include <cstdint>

#include "line_parser.h"

namespace tervane {

void SplitPath(std::string_view path, std::string& folder, std::string& base_name) {
  folder.clear();
  base_name.clear();
  if (path.empty()) return;
  // Only the file name's own first "." counts, so a "." in a folder name never moves the backup
  // out of the file's folder.
  const std::size_t separator = path.find_last_of("\\/");
  const std::size_t name_start = separator == std::string_view::npos ? 0 : separator + 1;
  folder.assign(path.substr(0, name_start));
  const std::string_view name = path.substr(name_start);
  base_name.assign(name.substr(0, name.find('.')));
}

std::string BackupPath(std::string_view path) {
  std::string folder, base_name;
  SplitPath(path, folder, base_name);
  return folder + base_name + ".bak";
}

WorkNames WorkNamesFor(std::string_view path) {
  std::string folder, base_name;
  SplitPath(path, folder, base_name);
  // FNV-1a over the file's whole name: 64 bits, so that two saves in one folder never share names.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : path.substr(folder.size())) {
    hash = (hash ^ static_cast<unsigned char>(UpCaseByte(c))) * 0x100000001b3ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string stem = folder + "~tervane-";
  for (int shift = 60; shift >= 0; shift -= 4) stem += kDigits[(hash >> shift) & 15];
  return {stem + ".tmp", stem + ".old"};
}

}  // namespace tervane

/*
 * Makes a randomly named folder on construction and removes it on destruction; in between, names
 * are joined to its path, with UTF-8 converted on the way in and out.
 */
#include "temp_folder.h"

#include <algorithm>
#include <random>

namespace tervane::test {

namespace fs = std::filesystem;

namespace {

fs::path FromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string ToUtf8(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace

TempFolder::TempFolder() {
  std::random_device random;
  const fs::path parent = fs::temp_directory_path();
  // A name another test, or another run side by side, already took is drawn again.
  do {
    // create_directory gives false for a folder already there but throws on other errors, so those
    // end the loop.
    path_ = parent / ("tervane-test-" + std::to_string(random()));
  } while (!fs::create_directory(path_));
}

TempFolder::~TempFolder() {
  std::error_code ignored;  // what cannot be removed stays; no later test depends on it
  fs::remove_all(path_, ignored);
}

std::string TempFolder::File(std::string_view utf8_name) const {
  return ToUtf8(path_ / FromUtf8(utf8_name));
}

std::wstring TempFolder::File(std::wstring_view name) const { return (path_ / name).wstring(); }

std::string TempFolder::Path(const TestPath& path) const {
  if (!path.in_folder) return path.text;
  // Joining an empty name would leave a separator at the end, so the folder's own path is given
  // instead.
  return path.text.empty() ? ToUtf8(path_) : File(path.text);
}

std::wstring TempFolder::WidePath(const TestPath& path) const {
  if (path.in_folder && path.text.empty()) return path_.wstring();
  return FromUtf8(Path(path)).wstring();
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(ToUtf8(entry.path().filename()));
  }
  // Directory order is unspecified; sorted by bytes, "world backups" comes before "world.bak", as
  // a space is below a full stop.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tervane::test

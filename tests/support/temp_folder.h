// A fresh empty folder under the system's temporary folder for one test, removed with everything
// in it when the test ends. Paths inside it come as UTF-8, which the engine takes, or as UTF-16,
// which Win32 calls take. Failing to make the folder throws std::filesystem::filesystem_error.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "test_path.h"

namespace tervane::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder itself.
  const std::filesystem::path& path() const { return path_; }
  // The path of a name inside the folder, sub-folders included, as UTF-8.
  std::string File(std::string_view utf8_name) const;
  // The same as UTF-16.
  std::wstring File(std::wstring_view name) const;
  // A test table's path, as typed or inside this folder, as UTF-8.
  std::string Path(const TestPath& path) const;
  // The same as UTF-16.
  std::wstring WidePath(const TestPath& path) const;
  // The names of everything in the folder, sorted, as UTF-8.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

}  // namespace tervane::test

// The small save that the engine's tests of cut-off and held runs start from, what a run with the
// default settings makes of it, and the check of what stands in the folder after a run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_bytes.h"
#include "temp_folder.h"

namespace tervane::test {

// A save with one line that a run with the default settings changes.
inline constexpr std::string_view kSave = "[WORLD 1]\r\nTIMER=500\r\nGOLD=7\r\n";
// kSave after that run.
inline constexpr std::string_view kRewritten = "[WORLD 1]\r\nTIMER=1\r\nGOLD=7\r\n";
// The backup an earlier run left.
inline constexpr std::string_view kOldBackup = "old backup\r\n";

// The folder of kept copies beside world.scp.
inline constexpr std::string_view kKeptFolder = "world backups";

// The contents of the kept copies beside world.scp, oldest first (their names sort so).
inline std::vector<std::string> KeptContents(const TempFolder& dir) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path folder = std::filesystem::u8path(dir.File(kKeptFolder));
  if (std::filesystem::is_directory(folder)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> contents;
  for (const auto& file : files) contents.push_back(ReadBytes(file.string()));
  return contents;
}

// Success when dir holds world.scp with save and world.bak with backup, and beside them nothing
// but the folder of kept copies holding kept, oldest first (or that folder empty, as a run that
// failed after making it ready leaves it, or no such folder, where kept is empty); with kSave and
// kOldBackup, a folder that a failed run left untouched.
inline testing::AssertionResult HoldsSaveAndBackup(const TempFolder& dir, std::string_view save,
                                                   std::string_view backup,
                                                   const std::vector<std::string>& kept = {}) {
  std::vector<std::string> names = dir.Names();
  std::error_code no_folder;
  if (kept.empty() &&
      std::filesystem::is_empty(std::filesystem::u8path(dir.File(kKeptFolder)), no_folder)) {
    names.erase(std::remove(names.begin(), names.end(), kKeptFolder), names.end());
  }
  const std::vector<std::string> expected_names =
      kept.empty() ? std::vector<std::string>{"world.bak", "world.scp"}
                   : std::vector<std::string>{std::string(kKeptFolder), "world.bak", "world.scp"};
  if (names != expected_names) {
    return testing::AssertionFailure() << "the folder holds " << testing::PrintToString(names);
  }
  for (const auto& [name, expected] :
       {std::pair{"world.scp", save}, std::pair{"world.bak", backup}}) {
    const std::string actual = ReadBytes(dir.File(name));
    if (actual != expected) {
      return testing::AssertionFailure() << name << " holds " << testing::PrintToString(actual)
                                         << ", expected " << testing::PrintToString(expected);
    }
  }
  if (const std::vector<std::string> actual = KeptContents(dir); actual != kept) {
    return testing::AssertionFailure() << "the kept copies hold " << testing::PrintToString(actual)
                                       << ", expected " << testing::PrintToString(kept);
  }
  return testing::AssertionSuccess();
}

}  // namespace tervane::test

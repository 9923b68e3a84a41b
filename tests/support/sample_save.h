// The small save that the engine's tests of cut-off and held runs start from, what a run with the
// default settings makes of it, and the check of what stands in the folder after a run.
#pragma once

#include <gtest/gtest.h>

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

// Success when dir holds world.scp with save and world.bak with backup, and nothing else; with
// kSave and kOldBackup, a folder that a failed run left untouched.
inline testing::AssertionResult HoldsSaveAndBackup(const TempFolder& dir, std::string_view save,
                                                   std::string_view backup) {
  const std::vector<std::string> names = dir.Names();
  if (names != std::vector<std::string>{"world.bak", "world.scp"}) {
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
  return testing::AssertionSuccess();
}

}  // namespace tervane::test

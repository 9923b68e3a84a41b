// Writes synthetic save files for the benchmark, each with the file a correct rewrite of it gives
// (key name TIMER, threshold 100, replacement 1). Every line ends in CR LF. Failures throw
// std::system_error with the path and the system's reason.
#pragma once

#include <cstdint>
#include <string>

namespace tervane::bench {

// What a generated file holds, so that a run over it can be checked.
struct GeneratedFile {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  std::uint64_t timer_lines = 0;    // lines whose upper-cased key is TIMER
  std::uint64_t timer_changes = 0;  // those whose value is above 100
  std::uint64_t longest_line = 0;   // without its break
};

// Writes about size_bytes of sections, comments, key=value lines and empty lines, about a tenth of
// them TIMER lines (a few in lower or mixed case) with values 0..300, to path, and their rewrite
// to expected_path. The same size gives the same file.
GeneratedFile WriteMixedSaveFile(const std::string& path, const std::string& expected_path,
                                 std::uint64_t size_bytes);

// The same with a few ordinary and TIMER lines around two lines of line_bytes bytes: a key=value
// line that does not match, and a TIMER line whose value is zeros before 500, which is replaced.
GeneratedFile WriteLongLineSaveFile(const std::string& path, const std::string& expected_path,
                                    std::uint64_t line_bytes);

}  // namespace tervane::bench

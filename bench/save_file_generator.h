// Writes synthetic save files for the benchmark. Every line ends in CR LF. Failures throw
// std::runtime_error with the path and the system's reason.
#pragma once

#include <cstdint>
#include <string>

namespace tervane::bench {

// What a generated file holds, so that a rewrite of it can be checked without trusting any
// other program.
struct GeneratedFile {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  std::uint64_t timer_lines = 0;        // lines whose upper-cased key is TIMER
  std::uint64_t timer_changes = 0;      // those whose value is above 100
  std::uint64_t rewritten_bytes = 0;    // the size after every change became TIMER=1
  std::uint64_t longest_line = 0;       // without its break
};

// Writes about size_bytes of sections, comments, key=value lines and empty lines, about a tenth of
// them TIMER lines (a few in lower or mixed case) with values 0..300. The same size gives the
// same file.
GeneratedFile WriteMixedSaveFile(const std::string& path, std::uint64_t size_bytes);

// Writes a few ordinary and TIMER lines around one key=value line of line_bytes bytes.
GeneratedFile WriteLongLineSaveFile(const std::string& path, std::uint64_t line_bytes);

}  // namespace tervane::bench

// The heart of a run: the pass over a save's lines that copies them, replacing the matching ones,
// and logs and counts what it finds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "file_system.h"
#include "progress_sink.h"
#include "run_settings.h"

namespace tervane {

// The size of the blocks in which a run reads and writes.
constexpr std::size_t kLineBlockSize = 1 << 20;

// Thrown where a line the pass must hold whole passes settings.longest_held_line bytes: it then
// stops, having read at most a block more. Only a key name that begins with "[" holds long lines,
// as a line's last byte decides its match ("[NAME]" is a head, "[A]=5" a key line).
struct LineTooLong {
  std::int64_t line_number;
  std::size_t limit;
};

// What the pass learnt besides its outcome.
struct LinePassInfo {
  std::int64_t replacements = 0;  // the lines replaced
  bool write_failed = false;      // the failure returned was the output's, not the input's
};

// Reads input to its end and writes each line to output with a CR LF, where every line whose
// upper-cased key equals the key name and whose value is greater than the threshold becomes
// "name=replacement"; logs each matching line and each change and sets the total through progress,
// then commits output. Lines end at LF; a CR is dropped from a line wherever it stands; the last
// line needs no LF. A UTF-8 mark at the start is written as it stands, and the first line begins
// after it. Fails with the first failure of input or output (info says which); a
// threshold or matched value that is no integer throws EConvertError, and the exceptions of
// progress go through, as does LineTooLong. block_size is the size of the read and write blocks.
FsStatus RewriteLines(InputFile& input, OutputFile& output, const RunSettings& settings,
                      ProgressSink& progress, LinePassInfo& info,
                      std::size_t block_size = kLineBlockSize);

}  // namespace tervane

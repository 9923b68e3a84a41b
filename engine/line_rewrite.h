// The heart of a run: the pass over a save's lines that copies them, replacing the matching ones,
// and logs and counts what it finds.
#pragma once

#include <cstddef>

#include "file_system.h"
#include "run_window.h"

namespace tervane {

// The size of the blocks in which a run reads and writes.
constexpr std::size_t kLineBlockSize = 1 << 20;

// Reads input to its end and writes each line to output with a CR LF, where every line whose
// upper-cased key equals the key name and whose value is greater than the threshold becomes
// "name=replacement"; logs each matching line and each change and sets the total through window,
// then commits output. Fails with the first failure of input or output (write_failed tells which);
// a threshold or matched value that is no integer throws EConvertError, as do the window's own
// exceptions. block_size is the size of the read and write blocks.
FsStatus RewriteLines(InputFile& input, OutputFile& output, RunWindow& window, bool& write_failed,
                      std::size_t block_size = kLineBlockSize);

}  // namespace tervane

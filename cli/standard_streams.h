// Standard input and output as a run's input and output files, for the filter mode (FILE "-"):
// bytes as they are, no line ends changed.
#pragma once

#include <memory>

#include "file_system.h"

namespace tervane::cli {

// Standard input, read to its end. Describe tells nothing but success.
std::unique_ptr<InputFile> StandardInput();

// Standard output. Commit has nothing to flush: there is no file to keep safe.
std::unique_ptr<OutputFile> StandardOutput();

}  // namespace tervane::cli

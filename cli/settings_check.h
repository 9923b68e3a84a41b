// The run's settings from the typed options: encoded for the data file and checked before any
// file is touched, each refusal written as a usage error.
#pragma once

#include <optional>

#include "command_line.h"
#include "run_settings.h"

namespace tervane::cli {

// The run's settings in the data file's code page, or nothing, with the usage error written to
// standard error: a character the code page lacks, a value that begins with "=", a line break, a
// key or section name with a small letter or a key holding "=", a threshold that is no integer.
std::optional<RunSettings> SettingsFor(const Options& options);

}  // namespace tervane::cli

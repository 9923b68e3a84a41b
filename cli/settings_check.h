// The run's settings from the typed options: encoded for the data file and checked before any
// file is touched, each refusal written as a usage error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "command_line.h"
#include "line_rewrite.h"
#include "run_settings.h"

namespace tervane::cli {

// The run's settings in the data file's code page, or nothing, with the usage error written to
// standard error: a character the code page lacks, a value that begins with "=", a line break, a
// key or section name with a small letter or a key holding "=", a threshold that is no integer.
// Holds the longest line the run holds whole, so that a key name that begins with "[" (such as
// "[]", which matches section heads) reads any file in bounded memory, as every other key does.
std::optional<RunSettings> SettingsFor(const Options& options);

// The longest line a run of the command line holds whole: 2 MiB, far beyond any save's head.
inline constexpr std::size_t kLongestHeldLine = std::size_t{2} << 20;

// The refusal of a line longer than kLongestHeldLine, in the user's language, naming its line
// and the limit.
std::string LineTooLongText(const LineTooLong& error);

}  // namespace tervane::cli

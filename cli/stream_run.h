// The filter mode (FILE "-"): the engine's pass over the lines from standard input to standard
// output, with no backup, since there is no file to keep.
#pragma once

#include <string>

#include "progress_sink.h"
#include "rewrite_run.h"
#include "run_settings.h"

namespace tervane::cli {

// Rewrites standard input to standard output as a run rewrites a file, logging as it does to
// progress; with dry_run, reads and logs but writes nothing. Refuses, writing nothing, a text the
// rewrite would mangle (a UTF-16 or UTF-32 byte-order mark, CR but no LF). Returns how it ended:
// kFailed with the cli's own message (what was written so far stays written), kConversionError
// as a run; the exceptions of progress go through.
RunOutcome StreamExecute(const RunSettings& settings, ProgressSink& progress, bool dry_run);

}  // namespace tervane::cli

// The rewrite run: rewrites one save file in place, keeping its former content as a backup; and
// its undo, which swaps the backup and the file.
//
// The steps of a run, in order (rewrite_run.cpp), and the state of its files that a run cut off in
// each leaves beside the save (run_files.h has the states and their repair):
//   1. OpenTest: can the save be read; where not, PutBackFileOfCutOffSwap (run_files.h) gives a
//      save that a cut-off swap left at the backup name its own name back. kNotBegun.
//   2. ClaimFile (run_claim.h): the claim against other runs, waited for. kNotBegun: the claim
//      ends with the process.
//   3. RunFiles::ClearLeftovers: the repair of what a cut-off run left.
//   4. The refusals: a backup name that is no file, a text the line pass would mangle
//      (save_text.h), an owner the new file cannot keep. kNotBegun.
//   5. The line pass (line_rewrite.h) into a WriteOnChangeOutput (write_on_change.h), which makes
//      the temporary file at the first line that differs; where none differs, the run ends here.
//      kTempMade.
//   6. FinishTemp: the new content flushed, the save checked unchanged since it was read, the new
//      file given the save's owner where the system made it another's (Windows). kTempMade.
//   7. Swap::SwapIn (swap.h): the old backup set aside (kBackupAside); the save held against
//      writers from its last look (its content compared there where its times are coarse) through
//      the swap: the save to the backup name and the .tmp to the save's name (kSwapped); then the
//      .old removed (kEnded).
// A failure before the swap undoes what the run made (RunFiles::RollBack); the swap, once begun,
// finishes or puts back what it began.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "file_system.h"
#include "progress_sink.h"
#include "run_settings.h"

namespace tervane {

// How a run ended. The caller shows it: the window as its message box, its error display and its
// counter, the command line as its messages and exit status.
struct [[nodiscard]] RunOutcome {
  enum class Kind {
    kDone,             // the file holds its new content and the backup its former one
    kFailed,           // text says what failed and what was kept
    kConversionError,  // a threshold or matched value is no integer; the file is unchanged
  };

  Kind kind = Kind::kDone;
  // kDone: the lines replaced (0 for a restore).
  std::int64_t replacements = 0;
  // kFailed: the message (what failed and what was kept); kConversionError: the error's message
  // ("'abc' is not a valid integer value"). UTF-8.
  std::string text;
  // kFailed: whether the run had got under way (past the open test and the check of the backup
  // name). Its message is then its last log line too, and the count shown meanwhile counted lines
  // that were never written. False for "Файл не найден" and a backup name that is the file's own.
  bool started = false;

  static RunOutcome Done(std::int64_t replacements) {
    return {Kind::kDone, replacements, {}, false};
  }
  static RunOutcome Failed(std::string text, bool started) {
    return {Kind::kFailed, 0, std::move(text), started};
  }
  static RunOutcome ConversionError(std::string text) {
    return {Kind::kConversionError, 0, std::move(text), false};
  }
  friend bool operator==(const RunOutcome&, const RunOutcome&) = default;
};

// Rewrites the file at utf8_path: every line whose upper-cased key equals the key name and whose
// value is greater than the threshold becomes "name=replacement"; the former content is kept under
// the backup path beside the file (beside the file a link leads to, for a link). Reports progress
// to progress, and returns how the run ended; on any failure, a conversion error among them, and
// when another program changes the file meanwhile, the file keeps the content it has and nothing
// stray is left on disk; only where the system moved the file to the backup name and cannot give it
// its name back, the message says where it is and the next run puts it back. An exception that
// leaves progress is let through after the same clean-up.
RunOutcome FileExecute(const std::string& utf8_path, const RunSettings& settings,
                       ProgressSink& progress, FileSystem& fs);

// The same, on the machine's own file system.
RunOutcome FileExecute(const std::string& utf8_path, const RunSettings& settings,
                       ProgressSink& progress);

// Swaps the file at utf8_path and its backup, with a run's safety: the file takes the backup's
// content and the backup the file's, so that a second call undoes the first. Reports and ends like
// FileExecute; a missing backup is a failure.
RunOutcome RestoreBackup(const std::string& utf8_path, ProgressSink& progress, FileSystem& fs);

// The same, on the machine's own file system.
RunOutcome RestoreBackup(const std::string& utf8_path, ProgressSink& progress);

}  // namespace tervane

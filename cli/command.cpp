#include "command.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "backup_sharers.h"
#include "cli_texts.h"
#include "command_line.h"
#include "console.h"
#include "console_progress.h"
#include "dry_run_file_system.h"
#include "error_text.h"
#include "file_patterns.h"
#include "file_system.h"
#include "int_convert.h"
#include "rewrite_run.h"
#include "run_texts.h"
#include "run_warnings.h"
#include "settings_check.h"
#include "stop_request.h"
#include "stream_run.h"
#include "utf8.h"

namespace tervane::cli {

namespace {

const std::string kProgram = std::string(kProgramName) + ": ";

// Writes the warnings before a run or a restore on path: other files beside it that share its
// backup, and its other names (hard links), which the run leaves with the former content.
void WarnBeforeRun(const std::string& path, FileSystem& fs) {
  const RunWarnings warnings = WarningsBeforeRun(path, fs);
  const std::string file = kProgram + ShowableUtf8(path) + ": ";
  if (!warnings.shared_backup.empty()) WriteErr(file + warnings.shared_backup + "\n");
  if (warnings.other_names != 0) WriteErr(file + OtherNamesWarning(warnings.other_names) + "\n");
}

// A backup that other files share may hold one of their contents (world.cfg's former content in
// world.bak, after a run on world.cfg): a restore from it could put that into the save. Writes the
// refusal and returns false where such files exist.
bool BackupIsOwnOnly(const std::string& path, FileSystem& fs) {
  const BackupSharers sharers = FindBackupSharers(path, fs);
  if (sharers.others.empty()) return true;
  std::string others;
  for (const std::string& other : sharers.others) {
    if (!others.empty()) others += ", ";
    others += other;
  }
  WriteErr(kProgram + ShowableUtf8(path) + ": " +
           ShowableUtf8(SharedBackupRefusal(sharers.backup, others)) + "\n");
  return false;
}

// Writes an error about the file to standard error, as a tool's error line: the program's name,
// the file, the text.
void FileError(const std::string& path, std::string_view utf8_text) {
  WriteErr(kProgram + ShowableUtf8(path) + ": " + ShowableUtf8(utf8_text) + "\n");
}

// The closing line of a rewrite, "Всего изменено: N", with its line end.
std::string TotalLine(std::int64_t replacements) {
  return std::string(kTotalCaption) + " " + IntToStr(replacements) + "\n";
}

// The last line after several files: the total over all of them.
std::string GrandTotalLine(std::int64_t replacements) {
  return std::string(kGrandTotalCaption) + " " + IntToStr(replacements) + "\n";
}

// A run stopped from outside left the file as it was.
std::string StoppedText(const std::string& path) {
  if (path == kStandardStreams) {
    return kProgram + "-: " + kStoppedStreams + "\n";
  }
  return kProgram + ShowableUtf8(path) + ": " + kStopped + std::string(kLeftUnchanged) + "\n";
}

// A file that a stopped call did not get to is as it was.
std::string NotRunText(const std::string& path) {
  if (path == kStandardStreams) return kProgram + "-: " + kStreamsNotRun + "\n";
  return kProgram + ShowableUtf8(path) + ": " + kStopped + std::string(kLeftUnchanged) + "\n";
}

// The worse of two exit statuses.
int Worse(int a, int b) { return a > b ? a : b; }

// Carries out the command line's runs one file after another.
class Runs {
 public:
  explicit Runs(const Options& options)
      : options_(options),
        log_(options.quiet ? LogStream::kNowhere
             : std::count(options.paths.begin(), options.paths.end(), kStandardStreams) > 0
                 ? LogStream::kErr
                 : LogStream::kOut),
        system_(MakeSystemFileSystem()),
        preview_(*system_),
        files_(FilesToRun(options.paths)) {}

  int Rewrite(const RunSettings& settings) {
    int status = kExitSuccess;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const FileToRun& file = files_[i];
      status = Worse(status, file.unmatched_pattern ? NoMatch(file.path)
                                                    : RewriteOne(file.path, settings, total));
      if (StopRequested() && i + 1 < files_.size()) return StoppedBefore(i + 1, status);
    }
    // A total over all would read as if every file had run.
    if (files_.size() > 1 && !stopped_) WriteLog(log_, GrandTotalLine(total));
    return status;
  }

  int Restore() {
    int status = kExitSuccess;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const FileToRun& file = files_[i];
      status = Worse(status, file.unmatched_pattern ? NoMatch(file.path) : RestoreOne(file.path));
      if (StopRequested() && i + 1 < files_.size()) return StoppedBefore(i + 1, status);
    }
    return status;
  }

 private:
  // A pattern that names no file is a file not found.
  static int NoMatch(const std::string& pattern) {
    FileError(pattern, kNoFileMatches);
    return kExitRunFailed;
  }

  // Ctrl+C, a signal or a reader that went away ends the call, not just the run: a stop that
  // came while a run finished (in its swap, or after its last look for a stop) leaves the files
  // from next on as they are. Names each of them; the call failed, so no total over all is shown.
  int StoppedBefore(std::size_t next, int status) const {
    for (std::size_t i = next; i < files_.size(); ++i) WriteErr(NotRunText(files_[i].path));
    return Worse(status, kExitRunFailed);
  }

  // One file's rewrite; adds what it replaced to total and returns its exit status.
  int RewriteOne(const std::string& path, const RunSettings& settings, std::int64_t& total) {
    ConsoleProgress progress(log_, settings.sections.size());
    try {
      RunOutcome outcome;
      if (path == kStandardStreams) {
        outcome = StreamExecute(settings, progress, options_.dry_run);
      } else {
        WarnBeforeRun(path, *system_);
        outcome = FileExecute(path, settings, progress, options_.dry_run ? preview_ : *system_);
      }
      progress.EndRun(outcome);
      switch (outcome.kind) {
        case RunOutcome::Kind::kDone:
          WarnOfSectionsNotFound(path, progress);
          WriteLog(log_, TotalLine(outcome.replacements));
          total += outcome.replacements;
          return kExitSuccess;
        case RunOutcome::Kind::kFailed:
          FileError(path, outcome.text);
          return kExitRunFailed;
        case RunOutcome::Kind::kConversionError:
          FileError(path, ErrorDisplayText(outcome.text));
          return kExitUsage;
      }
    } catch (const RunStopped&) {
      progress.EndRun();
      WriteErr(StoppedText(path));
      stopped_ = true;
    }
    return kExitRunFailed;
  }

  int RestoreOne(const std::string& path) {
    if (!options_.force && !BackupIsOwnOnly(path, *system_)) return kExitRunFailed;
    ConsoleProgress progress(log_, 0);
    WarnBeforeRun(path, *system_);
    try {
      const RunOutcome outcome = RestoreBackup(path, progress, *system_);
      progress.EndRun(outcome);
      if (outcome.kind == RunOutcome::Kind::kDone) return kExitSuccess;
      FileError(path, outcome.text);
    } catch (const RunStopped&) {
      progress.EndRun();
      WriteErr(StoppedText(path));
    }
    return kExitRunFailed;
  }

  // A section asked for that the file has no head of changed nothing there: likely a name typed
  // wrong.
  void WarnOfSectionsNotFound(const std::string& path, const ConsoleProgress& progress) {
    for (std::size_t i = 0; i < options_.sections.size(); ++i) {
      if (progress.Found(i)) continue;
      WriteErr(kProgram + ShowableUtf8(path) + ": " +
               SectionNotFoundWarning(ShowableUtf8(options_.sections[i])) + "\n");
    }
  }

  const Options& options_;
  const LogStream log_;
  const std::unique_ptr<FileSystem> system_;
  DryRunFileSystem preview_;
  const std::vector<FileToRun> files_;
  bool stopped_ = false;  // a run was stopped before its end
};

int Execute(const std::vector<std::string>& args) {
  try {
    const CommandLine command_line = ParseCommandLine(args);
    if (command_line.exit_status) {
      if (*command_line.exit_status == kExitSuccess) {
        WriteOut(command_line.text);
      } else {
        WriteErr(command_line.text);
      }
      return *command_line.exit_status;
    }
    const Options& options = command_line.options;
    Runs runs(options);
    if (options.restore) return runs.Restore();
    const std::optional<RunSettings> settings = SettingsFor(options);
    if (!settings) return kExitUsage;
    return runs.Rewrite(*settings);
  } catch (const std::exception& error) {
    WriteErr(kProgram + ShowableUtf8(error.what()) + "\n");
    return kExitRunFailed;
  }
}

}  // namespace

int RunCommand(const std::vector<std::string>& args) {
  const int status = Execute(args);
  FlushOut();
  return status;
}

}  // namespace tervane::cli

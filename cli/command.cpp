#include "command.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "backup_sharers.h"
#include "change_watch.h"
#include "cli_texts.h"
#include "command_line.h"
#include "console.h"
#include "console_progress.h"
#include "dry_run_file_system.h"
#include "error_text.h"
#include "file_names.h"
#include "file_patterns.h"
#include "file_system.h"
#include "int_convert.h"
#include "kept_copies.h"
#include "line_rewrite.h"
#include "report.h"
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

// The start of each failed run's message that tells a refusal: the file was left alone for what
// it is, before anything was written. The engine's, and the program's own for standard input.
constexpr std::string_view kRefusals[] = {kBackupIsFile,   kBackupIsFolder, kBackupIsNoFile,
                                          kRefusedUtf16,   kRefusedUtf32,   kRefusedLoneCrBreaks,
                                          kCannotKeepOwner};
constexpr const char* kStreamRefusals[] = {kStreamIsUtf16, kStreamIsUtf32, kStreamLoneCr};

bool IsRefusal(std::string_view message) {
  return std::any_of(
             std::begin(kRefusals), std::end(kRefusals),
             [message](std::string_view refusal) { return message.starts_with(refusal); }) ||
         std::any_of(std::begin(kStreamRefusals), std::end(kStreamRefusals),
                     [message](const char* refusal) { return message.starts_with(Tr(refusal)); });
}

// The closing line of a rewrite, "Total changed: N" in the user's language, with its line end.
std::string TotalLine(std::int64_t replacements) {
  return FromEngine(kTotalCaption) + " " + IntToStr(replacements) + "\n";
}

// The last line after several files: the total over all of them.
std::string GrandTotalLine(std::int64_t replacements) {
  return Tr(kGrandTotalCaption) + " " + IntToStr(replacements) + "\n";
}

// A run stopped from outside left the file as it was.
std::string StoppedText(const std::string& path) {
  if (path == kStandardStreams) return Tr(kStoppedStreams);
  return Tr(kWorkStopped) + std::string(kLeftUnchanged);
}

// A file that a stopped call did not get to is as it was.
std::string NotRunText(const std::string& path) {
  if (path == kStandardStreams) return Tr(kStreamsNotRun);
  return Tr(kWorkStopped) + std::string(kLeftUnchanged);
}

// The exit status of a call, from its files' outcomes: the worst failure's status; else, for
// --check, whether a run would change a file.
class CallStatus {
 public:
  explicit CallStatus(bool check) : check_(check) {}

  void Add(int status) { failure_ = std::max(failure_, status); }
  void Add(FileOutcome outcome) { would_change_ |= outcome == FileOutcome::kChanged; }

  int Status() const {
    if (failure_ != kExitSuccess) return failure_;
    return check_ && would_change_ ? kExitWouldChange : kExitSuccess;
  }

 private:
  bool check_;
  int failure_ = kExitSuccess;
  bool would_change_ = false;
};

// Carries out the command line's runs one file after another.
class Runs {
 public:
  explicit Runs(const Options& options)
      : options_(options),
        log_(options.quiet || options.json ? LogStream::kNowhere
             : std::count(options.paths.begin(), options.paths.end(), kStandardStreams) > 0
                 ? LogStream::kErr
                 : LogStream::kOut),
        system_(MakeSystemFileSystem()),
        preview_(*system_),
        files_(FilesToRun(options.paths)),
        status_(options.check) {}

  int Rewrite(const RunSettings& settings) {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const FileToRun& file = files_[i];
      FileReport& report = Begin(file.path);
      if (file.unmatched_pattern) {
        NoMatch(report);
      } else {
        RewriteOne(report, settings, total);
      }
      End(report);
      if (StopRequested() && i + 1 < files_.size()) return StoppedBefore(i + 1);
    }
    // A total over all would read as if every file had run.
    if (files_.size() > 1 && !stopped_) WriteLog(log_, GrandTotalLine(total));
    return Finish();
  }

  int Restore() {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const FileToRun& file = files_[i];
      FileReport& report = Begin(file.path);
      if (file.unmatched_pattern) {
        NoMatch(report);
      } else {
        RestoreOne(report);
      }
      End(report);
      if (StopRequested() && i + 1 < files_.size()) return StoppedBefore(i + 1);
    }
    return Finish();
  }

  // Prints the paths of each file's kept copies, oldest first.
  int ListKept() {
    for (const FileToRun& file : files_) {
      FileReport& report = Begin(file.path);
      if (file.unmatched_pattern) {
        NoMatch(report);
      } else {
        ListKeptOf(report);
      }
      End(report);
    }
    return Finish();
  }

 private:
  FileReport& Begin(const std::string& path) {
    FileReport& report = reports_.emplace_back();
    report.path = path;
    return report;
  }

  // The log written so far goes out before the next file, so that a standard output that fails
  // is seen before it.
  void End(const FileReport& report) {
    status_.Add(report.outcome);
    FlushOut();
  }

  // The call's status, after its report where one was asked for.
  int Finish() const {
    const int status = status_.Status();
    if (options_.json) WriteOut(JsonReport(reports_, options_.dry_run, status));
    return status;
  }

  // Writes a warning about the file to standard error and keeps it for the report. utf8_text is
  // the program's own, in the user's language, or the engine's, which is shown so.
  static void Warn(FileReport& report, std::string_view utf8_text) {
    const std::string text = FromEngine(ShowableUtf8(utf8_text));
    WriteErr(kProgram + ShowableUtf8(report.path) + ": " + text + "\n");
    report.warnings.push_back(text);
  }

  // Writes an error about the file to standard error, as a tool's error line (the program's name,
  // the file, the text), and keeps it for the report with the file's outcome and the call's status.
  // As for Warn, the engine's texts in utf8_text are shown in the user's language.
  void Fail(FileReport& report, FileOutcome outcome, int status, std::string_view utf8_text) {
    const std::string text = FromEngine(ShowableUtf8(utf8_text));
    WriteErr(kProgram + ShowableUtf8(report.path) + ": " + text + "\n");
    report.outcome = outcome;
    report.error = text;
    status_.Add(status);
  }

  // A pattern that names no file is a file not found.
  void NoMatch(FileReport& report) {
    Fail(report, FileOutcome::kFailed, kExitRunFailed, Tr(kNoFileMatches));
  }

  // Ctrl+C, a signal or a reader that went away ends the call, not just the run: a stop that
  // came while a run finished (in its swap, or after its last look for a stop) leaves the files
  // from next on as they are. Names each of them; the call failed, so no total over all is shown.
  int StoppedBefore(std::size_t next) {
    for (std::size_t i = next; i < files_.size(); ++i) {
      FileReport& report = Begin(files_[i].path);
      Fail(report, FileOutcome::kStopped, kExitRunFailed, NotRunText(report.path));
    }
    status_.Add(kExitRunFailed);
    return Finish();
  }

  // The run was stopped from outside before its end.
  void Stopped(FileReport& report) {
    Fail(report, FileOutcome::kStopped, kExitRunFailed, StoppedText(report.path));
    stopped_ = true;
  }

  // Warns that other files beside the save keep their backup under its backup name, so that a run
  // or a restore on one of them replaces or takes the other's; and that the file has other names,
  // which a run leaves with the former content: the new file takes this name only.
  void WarnBeforeRun(FileReport& report) {
    const RunWarnings warnings = WarningsBeforeRun(report.path, *system_);
    if (!warnings.shared_backup.empty()) Warn(report, warnings.shared_backup);
    if (warnings.other_names != 0) {
      Warn(report, Tr(kOtherNamesWarning, {std::to_string(warnings.other_names)}));
    }
  }

  // The backup beside the file, or beside the file a link leads to.
  std::string BackupOf(const std::string& path) {
    std::string file;
    if (!system_->ResolveLink(path, file).ok()) file = path;
    return ShowableUtf8(BackupPath(file));
  }

  // What a run that ended well did: changed the file, or left it as it was.
  void Done(FileReport& report, const RunOutcome& outcome, const ChangeWatch& watch) {
    report.replaced = outcome.replacements;
    report.outcome = watch.Changed() ? FileOutcome::kChanged : FileOutcome::kUnchanged;
    if (report.outcome == FileOutcome::kChanged) report.backup = BackupOf(report.path);
  }

  // One file's kept copies, one path a line.
  void ListKeptOf(FileReport& report) {
    std::vector<KeptCopy> copies;
    if (const FsStatus listed = ListKeptCopies(report.path, *system_, copies); !listed.ok()) {
      Fail(report, FileOutcome::kFailed, kExitRunFailed, listed.message);
      return;
    }
    for (const KeptCopy& copy : copies) WriteLog(log_, ShowableUtf8(copy.path) + "\n");
    report.outcome = FileOutcome::kUnchanged;
  }

  // One file's rewrite; adds what it replaced to total.
  void RewriteOne(FileReport& report, const RunSettings& settings, std::int64_t& total) {
    const std::string& path = report.path;
    ConsoleProgress progress(log_, settings.sections.size());
    try {
      RunOutcome outcome;
      if (path == kStandardStreams) {
        outcome = StreamExecute(settings, progress, options_.dry_run);
        // Standard input is rewritten to standard output whatever it holds.
        if (outcome.kind == RunOutcome::Kind::kDone) report.outcome = FileOutcome::kChanged;
      } else {
        WarnBeforeRun(report);
        ChangeWatch watch(options_.dry_run ? static_cast<FileSystem&>(preview_) : *system_);
        outcome = FileExecute(path, settings, progress, watch);
        if (outcome.kind == RunOutcome::Kind::kDone) Done(report, outcome, watch);
      }
      progress.EndRun(outcome);
      switch (outcome.kind) {
        case RunOutcome::Kind::kDone:
          WarnOfSectionsNotFound(report, progress);
          WriteLog(log_, TotalLine(outcome.replacements));
          total += outcome.replacements;
          return;
        case RunOutcome::Kind::kFailed:
          Fail(report, IsRefusal(outcome.text) ? FileOutcome::kRefused : FileOutcome::kFailed,
               kExitRunFailed, outcome.text);
          return;
        case RunOutcome::Kind::kConversionError:
          Fail(report, FileOutcome::kRefused, kExitUsage, ErrorDisplayText(outcome.text));
          return;
      }
    } catch (const RunStopped&) {
      progress.EndRun();
      Stopped(report);
    } catch (const LineTooLong& error) {
      // A file's run has undone what it did: the file is as it was.
      progress.EndRun();
      Fail(report, path == kStandardStreams ? FileOutcome::kFailed : FileOutcome::kRefused,
           kExitRunFailed,
           LineTooLongText(error) +
               (path == kStandardStreams ? Tr(kPartlyWritten) : std::string(kLeftUnchanged)));
    }
  }

  void RestoreOne(FileReport& report) {
    const std::string& path = report.path;
    // A backup that other files share may hold one of their contents (world.cfg's former content
    // in world.bak, after a run on world.cfg): a restore from it could put that into the save.
    if (!options_.force) {
      const BackupSharers sharers = FindBackupSharers(path, *system_);
      if (!sharers.others.empty()) {
        std::string others;
        for (const std::string& other : sharers.others) {
          if (!others.empty()) others += ", ";
          others += other;
        }
        Fail(report, FileOutcome::kRefused, kExitRunFailed,
             Tr(kSharedBackupRefusal, {sharers.backup, others}));
        return;
      }
    }
    ConsoleProgress progress(log_, 0);
    WarnBeforeRun(report);
    try {
      ChangeWatch watch(*system_);
      const RunOutcome outcome =
          options_.restore_kept ? RestoreKeptCopy(path, *options_.restore_kept, progress, watch)
                                : RestoreBackup(path, progress, watch);
      progress.EndRun(outcome);
      if (outcome.kind == RunOutcome::Kind::kDone) {
        Done(report, outcome, watch);
        return;
      }
      Fail(report, FileOutcome::kFailed, kExitRunFailed, outcome.text);
    } catch (const RunStopped&) {
      progress.EndRun();
      Stopped(report);
    }
  }

  // A section asked for that the file has no head of changed nothing there: likely a name typed
  // wrong.
  void WarnOfSectionsNotFound(FileReport& report, const ConsoleProgress& progress) {
    for (std::size_t i = 0; i < options_.sections.size(); ++i) {
      if (!progress.Found(i)) {
        Warn(report, Tr(kSectionNotFoundWarning, {ShowableUtf8(options_.sections[i])}));
      }
    }
  }

  const Options& options_;
  const LogStream log_;
  const std::unique_ptr<FileSystem> system_;
  DryRunFileSystem preview_;
  const std::vector<FileToRun> files_;
  CallStatus status_;
  // One for each file run or named, in order. A deque: a reference to one outlives the next.
  std::deque<FileReport> reports_;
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
    if (options.restore || options.restore_kept) return runs.Restore();
    if (options.list_kept) return runs.ListKept();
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
  // Output that was lost (a full disk, a reader gone) fails the call, help and version included,
  // whatever the runs did: a script must not take a cut report for a whole one.
  if (!OutWritten()) {
    WriteErr(kProgram + Tr(kCannotWriteStandardOutput) + "\n");
    return status == kExitUsage ? kExitUsage : kExitRunFailed;
  }
  return status;
}

}  // namespace tervane::cli

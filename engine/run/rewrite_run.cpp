// The two runs, a rewrite and a restore, from the open test to the report; their claim, their
// files with the repair of what a cut-off run left, and the swap are in run_claim, run_files and
// swap.
#include "rewrite_run.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "content_digest.h"
#include "int_convert.h"
#include "line_rewrite.h"
#include "retrying_file_system.h"
#include "run_claim.h"
#include "run_failure.h"
#include "run_files.h"
#include "run_texts.h"
#include "save_text.h"
#include "scope_exit.h"
#include "swap.h"
#include "write_on_change.h"

namespace tervane {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;
// A save's first line break comes within its first few dozen bytes: the look for it reads a page
// at a time, so that the run does not fill a whole block of fresh memory for it (the system
// faults in each new page, at some microseconds each).
constexpr std::size_t kHeadBlock = 4096;

class Run {
 public:
  Run(const std::string& path, ProgressSink& progress, RetryingFileSystem& fs)
      : path_(path), progress_(progress), fs_(fs) {}

  // FileExecute and RestoreBackup.
  RunOutcome Rewrite(const RunSettings& settings);
  RunOutcome Restore();

 private:
  template <typename Body>
  RunOutcome Carry(Body body);
  void RefuseBackupThatIsNoFile();
  void OpenInput(const std::string& path, const FileInfo& claimed, FileInfo& opened);
  void RefuseTextItWouldMangle();
  void RefuseOwnerItCannotKeep();
  void CreateTemp(const FileInfo& content);
  void CreateTempOnChange(const FileInfo& content);
  void RewriteLines(const RunSettings& settings);
  void ThrowIfInputChanged();
  void CopyBytes();
  void FinishTemp(const FileInfo& opened);
  void CheckContentUnchanged(InputFile& now);
  void CheckContentUnchangedAt(const std::string& path);
  void Undo();
  RunOutcome Report(const RunFailure& failure);

  const std::string& path_;  // as typed
  ProgressSink& progress_;
  RetryingFileSystem& fs_;
  ClaimedFile claimed_;            // the file itself, where a link leads, and its backup
  std::unique_ptr<RunLock> lock_;  // held from the open test to the end of the clean-up
  std::optional<RunFiles> files_;  // once the run has claimed the file
  std::optional<Swap> swap_;       // once the run has cleared what was left
  std::unique_ptr<InputFile> input_;
  std::unique_ptr<OutputFile> output_;
  WriteOnChangeOutput* write_on_change_ = nullptr;  // output_, in a rewrite
  std::string input_path_;
  FileInfo input_opened_;                // the input, as opened
  std::optional<ContentDigest> digest_;  // of the input, where its timestamps are coarse
  std::int64_t replacements_ = 0;
};

// Carries out body after the open test and the check of the backup name, with the run's clean-up
// on every way out: a failure, a conversion error, or an exception that leaves progress, which
// goes on to the caller.
template <typename Body>
RunOutcome Run::Carry(Body body) {
  // A file that another program held for the whole wait (a game still running) exists, so the
  // run neither looks for a repair nor waits a second time.
  if (const FsStatus open_test = OpenTest(path_, fs_);
      !open_test.ok() &&
      (open_test.errc == FsErrc::kTransient || !PutBackFileOfCutOffSwap(path_, fs_, progress_))) {
    return RunOutcome::Failed(std::string(kNotFound), false);
  }
  ScopeExit on_exception([this] {
    // A destructor may not throw; the exception that is unwinding is the one to show.
    try {
      Undo();
    } catch (...) {
    }
  });
  try {
    ClaimFile(path_, fs_, progress_, lock_, claimed_);
    files_.emplace(fs_, progress_, claimed_);
    const RunState left = files_->ObserveCutOffRun();
    if (claimed_.BackupIsSecondNameOfFile() && left != RunState::kSaveLinkedAtBackup) {
      on_exception.Release();
      return RunOutcome::Failed(std::string(kBackupIsFile), false);
    }
    files_->ClearLeftovers(left, path_, lock_);
    swap_.emplace(*files_);
    body();
  } catch (const RunFailure& failure) {
    on_exception.Release();
    return Report(failure);
  } catch (const EConvertError& error) {
    on_exception.Release();
    Undo();
    return RunOutcome::ConversionError(error.what());
  }
  on_exception.Release();
  return RunOutcome::Done(replacements_);
}

RunOutcome Run::Rewrite(const RunSettings& settings) {
  return Carry([this, &settings] {
    progress_.AddLogLine(std::string(kOpenedFile) + path_ + "...");
    RefuseBackupThatIsNoFile();
    FileInfo opened;
    OpenInput(claimed_.file, *claimed_.file_info, opened);
    RefuseTextItWouldMangle();
    RefuseOwnerItCannotKeep();
    CreateTempOnChange(opened);
    progress_.AddLogLine(kSearchAndReplace);
    RewriteLines(settings);
    // Content that came out as it was leaves the file and its backup as they are.
    if (write_on_change_->unchanged()) return;
    FinishTemp(opened);
    // The content is compared through the swap's hold of the file, which keeps writers out on
    // Windows from that look on.
    swap_->SwapIn(opened, std::nullopt, [this](InputFile& held) { CheckContentUnchanged(held); });
  });
}

RunOutcome Run::Restore() {
  return Carry([this] {
    const std::string& backup = claimed_.backup;
    progress_.AddLogLine(std::string(kRestoring) + backup + "...");
    if (!claimed_.backup_info) throw RunFailure{kNoBackup, backup};
    if (claimed_.backup_info->kind == FileKind::kSymbolicLink) {
      throw RunFailure{kBackupIsNoFile, backup};
    }
    RefuseBackupThatIsNoFile();
    if (!claimed_.file_info) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
    FileInfo backup_opened;
    OpenInput(backup, *claimed_.backup_info, backup_opened);
    RefuseOwnerItCannotKeep();
    CreateTemp(backup_opened);
    CopyBytes();
    FinishTemp(backup_opened);
    CheckContentUnchangedAt(backup);
    swap_->SwapIn(*claimed_.file_info, backup_opened, nullptr);
    progress_.AddLogLine(kRestored);
  });
}

// A folder or a device at the backup name can be neither replaced nor read as a backup.
void Run::RefuseBackupThatIsNoFile() {
  if (!claimed_.backup_info) return;
  if (claimed_.backup_info->kind == FileKind::kDirectory) {
    throw RunFailure{kBackupIsFolder, claimed_.backup};
  }
  if (claimed_.backup_info->kind == FileKind::kOther) {
    throw RunFailure{kBackupIsNoFile, claimed_.backup};
  }
}

// Opens the file that the run claimed and identified at path: a file put there since (a sync
// client's swap) is another program's, and the run ends without touching it.
void Run::OpenInput(const std::string& path, const FileInfo& claimed, FileInfo& opened) {
  ThrowIfFailed(fs_.OpenRead(path, input_), kCannotOpen);
  ThrowIfFailed(input_->Describe(opened), kCannotRead);
  if (!opened.MaybeSameFileAs(claimed)) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  input_path_ = path;
  input_opened_ = opened;
  if (opened.coarse_time)
    input_ = std::make_unique<DigestingInput>(std::move(input_), digest_.emplace());
}

// Refuses a text that the line loop would mangle, before anything is written. The first line
// break decides, so the loop itself does no work for it; the reader then gets the bytes read so
// far again.
void Run::RefuseTextItWouldMangle() {
  std::string head;
  SaveText kind = SaveText::kRewritable;
  const OpenAgain open_again = [this](std::unique_ptr<InputFile>& file) {
    return fs_.OpenRead(input_path_, file);
  };
  ThrowIfFailed(ReadHead(*input_, kHeadBlock, kLineBlockSize, open_again, head, kind), kCannotRead);
  switch (kind) {
    case SaveText::kUtf16:
      throw RunFailure{kRefusedUtf16, {}};
    case SaveText::kUtf32:
      throw RunFailure{kRefusedUtf32, {}};
    case SaveText::kLoneCrBreaks:
      throw RunFailure{kRefusedLoneCrBreaks, {}};
    case SaveText::kRewritable:
      break;
  }
  input_ = std::make_unique<HeadFirstInput>(std::move(head), std::move(input_));
}

// The new file takes the save's name, so it must take its owner and group too: a run never hands
// another user's save to the one who started it.
void Run::RefuseOwnerItCannotKeep() {
  ThrowIfFailed(fs_.CanKeepOwner(claimed_.file), kCannotKeepOwner);
}

// content: the file the new content comes from, as opened.
void Run::CreateTemp(const FileInfo& content) {
  ThrowIfFailed(files_->CreateTemp(content.encrypted, output_), kCannotCreate);
}

// The temporary file is made only once the new content differs from the file's: until then the
// output compares it with the file, read through a handle of its own.
void Run::CreateTempOnChange(const FileInfo& content) {
  std::unique_ptr<InputFile> original;
  ThrowIfFailed(fs_.OpenRead(claimed_.file, original), kCannotOpen);
  auto output = std::make_unique<WriteOnChangeOutput>(
      std::move(original),
      [this, encrypted = content.encrypted](std::unique_ptr<OutputFile>& file) {
        return files_->CreateTemp(encrypted, file);
      },
      [this](std::unique_ptr<InputFile>& file) { return fs_.OpenRead(claimed_.file, file); },
      kCopyBlock, [this] { progress_.StillWorking(); });
  write_on_change_ = output.get();
  output_ = std::move(output);
}

void Run::RewriteLines(const RunSettings& settings) {
  LinePassInfo info;
  FsStatus status;
  try {
    status = tervane::RewriteLines(*input_, *output_, settings, progress_, info);
  } catch (const EConvertError&) {
    // A file that another program cut short under the read ends in a line that is not in it.
    ThrowIfInputChanged();
    throw;
  }
  if (!status.ok()) ThrowIfInputChanged();
  if (!status.ok() && info.write_failed) {
    switch (write_on_change_->failed_step()) {
      case WriteOnChangeOutput::Step::kCreate:
        throw RunFailure{kCannotCreate, status.message};
      case WriteOnChangeOutput::Step::kReadOriginal:
        throw RunFailure{kCannotRead, status.message};
      case WriteOnChangeOutput::Step::kNone:
      case WriteOnChangeOutput::Step::kWrite:
        throw RunFailure{kCannotWrite, status.message};
    }
  }
  ThrowIfFailed(status, kCannotRead);
  replacements_ = info.replacements;
}

// A pass that failed on what it read may have met a file that another program was writing: that
// program's file is then left as it is, and the run says so rather than report what it read.
void Run::ThrowIfInputChanged() {
  FileInfo now;
  if (input_->Describe(now).ok() && !now.UnchangedSince(input_opened_)) {
    throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  }
}

void Run::CopyBytes() {
  std::vector<char> block(kCopyBlock);
  for (;;) {
    std::size_t got = 0;
    progress_.StillWorking();
    ThrowIfFailed(input_->Read(block.data(), block.size(), got), kCannotRead);
    if (got == 0) break;
    ThrowIfFailed(output_->Write(block.data(), got), kCannotWrite);
  }
  ThrowIfFailed(output_->Commit(), kCannotWrite);
}

// Closes both files once the new content is safe on disk. The input stays open until then, so that
// other programs cannot write it meanwhile where the system allows keeping them out.
void Run::FinishTemp(const FileInfo& opened) {
  output_.reset();
  FileInfo now;
  ThrowIfFailed(input_->Describe(now), kCannotRead);
  input_.reset();
  if (!now.UnchangedSince(opened)) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  // The new file exists: the owner it got is known now, and takes the file's where it differs.
  ThrowIfFailed(fs_.GiveOwner(claimed_.file, claimed_.names.temp), kCannotKeepOwner);
}

// Where the file system keeps whole seconds only, a write of the same size in the same second
// leaves size and time as they were: the content of the file read, as now opened (from its start),
// must be what was read.
void Run::CheckContentUnchanged(InputFile& now) {
  if (!digest_) return;
  ContentDigest digest;
  std::vector<char> block(kCopyBlock);
  for (std::size_t got = 0;; digest.Add(block.data(), got)) {
    progress_.StillWorking();
    ThrowIfFailed(now.Read(block.data(), block.size(), got), kCannotRead);
    if (got == 0) break;
  }
  if (digest.value() != digest_->value()) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
}

// The same, for the file that now stands at path.
void Run::CheckContentUnchangedAt(const std::string& path) {
  if (!digest_) return;
  std::unique_ptr<InputFile> now;
  ThrowIfFailed(fs_.OpenRead(path, now), kCannotRead);
  CheckContentUnchanged(*now);
}

// Closes the files, removes the new content and puts the old backup back. What cannot be undone is
// named in a log line or in the message, and the next run on the file puts it right.
void Run::Undo() {
  input_.reset();
  output_.reset();
  if (files_) files_->RollBack();
}

RunOutcome Run::Report(const RunFailure& failure) {
  Undo();
  std::string text(failure.what);
  if (!failure.system_message.empty()) text += " (" + failure.system_message + ")";
  text += failure.outcome;
  text += failure.outcome_tail;
  if (files_ && files_->aside_left())
    text += std::string(kOldBackupStays) + claimed_.names.aside + ".";
  progress_.AddLogLine(text);
  return RunOutcome::Failed(std::move(text), true);
}

}  // namespace

RunOutcome FileExecute(const std::string& utf8_path, const RunSettings& settings,
                       ProgressSink& progress, FileSystem& fs) {
  RetryingFileSystem retrying(fs, progress);
  return Run(utf8_path, progress, retrying).Rewrite(settings);
}

RunOutcome FileExecute(const std::string& utf8_path, const RunSettings& settings,
                       ProgressSink& progress) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  return FileExecute(utf8_path, settings, progress, *fs);
}

RunOutcome RestoreBackup(const std::string& utf8_path, ProgressSink& progress, FileSystem& fs) {
  RetryingFileSystem retrying(fs, progress);
  return Run(utf8_path, progress, retrying).Restore();
}

RunOutcome RestoreBackup(const std::string& utf8_path, ProgressSink& progress) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  return RestoreBackup(utf8_path, progress, *fs);
}

}  // namespace tervane

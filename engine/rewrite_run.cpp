#include "rewrite_run.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "backup_name.h"
#include "content_digest.h"
#include "int_convert.h"
#include "line_rewrite.h"
#include "retrying_file_system.h"
#include "save_text.h"
#include "scope_exit.h"
#include "write_on_change.h"

namespace tervane {

namespace {

constexpr std::string_view kNotFound = "Файл не найден";
constexpr std::string_view kBackupIsFile =
    "Резервная копия получила бы имя самого файла. Файл оставлен без изменений.";
constexpr std::string_view kLeftUnchanged = ". Файл оставлен без изменений.";
constexpr std::string_view kLeftAsChanged =
    ". Файл оставлен таким, каким его оставила та программа.";
constexpr std::string_view kCannotResolveLink = "Не удалось найти файл, на который ведёт ссылка";
constexpr std::string_view kCannotCheck = "Не удалось проверить, что стоит на месте файла";
constexpr std::string_view kCannotOpen = "Не удалось открыть файл для чтения";
constexpr std::string_view kCannotCreate = "Не удалось создать временный файл";
constexpr std::string_view kCannotRead = "Не удалось прочитать файл";
constexpr std::string_view kCannotWrite = "Не удалось записать новый файл";
constexpr std::string_view kBackupIsFolder = "На месте резервной копии стоит папка";
constexpr std::string_view kBackupIsNoFile = "На месте резервной копии стоит не файл";
constexpr std::string_view kNoBackup = "Резервная копия не найдена";
constexpr std::string_view kChangedMeanwhile = "Файл изменён другой программой во время работы";
constexpr std::string_view kCannotLock = "Не удалось занять файл для работы";
constexpr std::string_view kWaiting = "Файл занят другим запуском программы, ждём...";
constexpr std::string_view kBusy = "Файл занят другим запуском программы";
constexpr std::string_view kCannotClear = "Не удалось убрать то, что оставил прерванный запуск";
constexpr std::string_view kFoundTemp = "Найден временный файл прерванного запуска, удалён: ";
constexpr std::string_view kFoundAside =
    "Найдена резервная копия, отложенная прерванным запуском, возвращена на место: ";
constexpr std::string_view kFoundReplaced =
    "Найдена старая резервная копия, которую прерванный запуск уже заменил, удалена: ";
constexpr std::string_view kFoundSecondName =
    "Найдено лишнее имя резервной копии, оставленное прерванным запуском, удалено: ";
constexpr std::string_view kFoundFileAsBackup =
    "Файл стоял под именем резервной копии после прерванного запуска, возвращён на место: ";
constexpr std::string_view kFoundBackupAsFile =
    "Резервная копия оказалась вторым именем самого файла после прерванного запуска; это имя "
    "удалено: ";
constexpr std::string_view kCannotMoveOldBackup = "Не удалось заменить старую резервную копию";
constexpr std::string_view kCannotSwap = "Не удалось создать резервную копию и заменить файл";
constexpr std::string_view kLeftAtBackupName = ". Файл цел, но стоит под именем резервной копии: ";
constexpr std::string_view kNextRunPutsBack = ". Следующий запуск программы вернёт его на место.";
constexpr std::string_view kOldBackupStays = " Старая резервная копия осталась под именем ";
constexpr std::string_view kLeftover = "Не удалось удалить временный файл: ";
constexpr std::string_view kUtf16 =
    "Файл записан в кодировке UTF-16, а программа переписывает только однобайтовый текст";
constexpr std::string_view kUtf32 =
    "Файл записан в кодировке UTF-32, а программа переписывает только однобайтовый текст";
constexpr std::string_view kLoneCrBreaks =
    "Строки файла разделены одиночными символами CR, а такие переводы строк программа не "
    "сохраняет";
constexpr std::string_view kCannotKeepOwner =
    "Новому файлу нельзя дать владельца и группу этого файла";
constexpr std::string_view kRestoring = "Восстановление из резервной копии: ";
constexpr std::string_view kRestored = "Файл и резервная копия поменялись местами.";
constexpr std::size_t kCopyBlock = 1 << 20;
// How long a run waits for another run of this program on the same file to end: long enough for
// a large save, short enough that a person or a script is not kept waiting without a word.
// FileSystem::PauseBeforeRetry waits about 50 ms: 200 tries are 10 s.
constexpr int kRunWaitTries = 200;

// A failure after the open test; the run undoes what it did and reports it.
struct RunFailure {
  std::string_view what;
  std::string system_message;
  std::string_view outcome = kLeftUnchanged;
  // What follows outcome: where the file now is, when outcome names a place.
  std::string outcome_tail = {};
};

void ThrowIfFailed(const FsStatus& status, std::string_view what) {
  if (!status.ok()) throw RunFailure{what, status.message};
}

// An input file that adds what it reads to a digest.
class DigestingInput final : public InputFile {
 public:
  DigestingInput(std::unique_ptr<InputFile> file, ContentDigest& digest)
      : file_(std::move(file)), digest_(digest) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    FsStatus status = file_->Read(buffer, capacity, got);
    if (status.ok()) digest_.Add(buffer, got);
    return status;
  }
  FsStatus Describe(FileInfo& info) override { return file_->Describe(info); }

 private:
  std::unique_ptr<InputFile> file_;
  ContentDigest& digest_;
};

class Run {
 public:
  Run(const std::string& path, const RunSettings& settings, ProgressSink& progress, FileSystem& fs)
      : path_(path), settings_(settings), progress_(progress), fs_(fs) {}

  // FileExecute and RestoreBackup.
  RunOutcome Rewrite();
  RunOutcome Restore();

 private:
  bool PassesOpenTest();
  bool PutBackFileOfCutOffSwap();
  void LockFile();
  void IdentifyFileAndBackup();
  bool BackupIsLeftoverNameOfFile();
  void ClearLeftovers();
  template <typename Body>
  RunOutcome Carry(Body body);
  void RefuseBackupThatIsNoFile();
  void OpenInput(const std::string& path, const FileInfo& claimed, FileInfo& opened);
  void RefuseTextItWouldMangle();
  void RefuseOwnerItCannotKeep();
  void CreateTemp();
  void CreateTempOnChange();
  void RewriteLines();
  void CopyBytes();
  void FinishTemp(const FileInfo& opened);
  void CheckContentUnchanged();
  void SwapIn(const FileInfo& file_as_read, const std::optional<FileInfo>& backup_as_read);
  void Undo();
  RunOutcome Report(const RunFailure& failure);

  const std::string& path_;  // as typed
  std::string file_;         // the file itself, where a link leads
  std::string backup_;
  std::optional<FileInfo> file_info_;    // what stood at the file's and the backup's names
  std::optional<FileInfo> backup_info_;  // when the run began
  const RunSettings& settings_;
  ProgressSink& progress_;
  FileSystem& fs_;
  std::unique_ptr<RunLock> lock_;  // held from the open test to the end of the clean-up
  // The new content's own claim, taken as it takes the file's name: a run that finds it there waits
  // until this run has cleaned up.
  std::unique_ptr<RunLock> new_file_lock_;
  WorkNames names_;
  std::unique_ptr<InputFile> input_;
  std::unique_ptr<OutputFile> output_;
  WriteOnChangeOutput* write_on_change_ = nullptr;  // output_, in a rewrite
  std::string input_path_;
  std::optional<ContentDigest> digest_;  // of the input, where its timestamps are coarse
  bool temp_made_ = false;               // names_.temp holds the new content
  bool aside_made_ = false;              // names_.aside holds the old backup
  std::int64_t replacements_ = 0;
};

bool Run::PassesOpenTest() {
  std::unique_ptr<InputFile> probe;
  return !path_.empty() && fs_.OpenRead(path_, probe).ok();
}

// A swap between its two steps (on Windows, or on a file system without hard links) leaves the
// file under its backup name, its own name free, beside the run's temporary file. While another
// run is inside it, waits for its end; after a run cut off there, gives the file its name back.
// False when the file is still not at its name.
bool Run::PutBackFileOfCutOffSwap() {
  const std::string backup = BackupPath(path_);
  const std::string temp = WorkNamesFor(path_).temp;
  for (int tries = 1;; ++tries) {
    std::optional<FileInfo> file, at_backup, at_temp;
    if (backup == path_ || !fs_.Identify(path_, file).ok() || file ||
        !fs_.Identify(backup, at_backup).ok() || !at_backup ||
        at_backup->kind != FileKind::kRegular || !fs_.Identify(temp, at_temp).ok() || !at_temp) {
      // Another run may have ended its swap since the open test or between these looks.
      return PassesOpenTest();
    }
    std::unique_ptr<RunLock> lock;
    FileInfo locked;
    const FsStatus status = fs_.LockRuns(backup, lock, locked);
    if (status.ok()) {
      if (!fs_.Rename(backup, path_).ok()) return PassesOpenTest();
      progress_.AddLogLine(std::string(kFoundFileAsBackup) + path_);
      return PassesOpenTest();
    }
    if (status.errc != FsErrc::kBusy || tries == kRunWaitTries) return false;
    progress_.StillWorking();
    fs_.PauseBeforeRetry();
    if (PassesOpenTest()) return true;
  }
}

// Claims the file against other runs of this program, waiting a while for one that holds it, and
// finds the file behind a link and its backup. A run that ended meanwhile may have put a new file
// at the name: the claim is then taken again, on that file.
void Run::LockFile() {
  bool told = false;
  for (int tries = 1;; ++tries) {
    FileInfo locked;
    const FsStatus status = fs_.LockRuns(path_, lock_, locked);
    if (status.ok()) {
      IdentifyFileAndBackup();
      if (file_info_ && file_info_->MaybeSameFileAs(locked)) return;
      lock_.reset();
    } else if (status.errc == FsErrc::kNotFound) {
      // Gone for an instant inside another run's swap (Windows swaps in two steps); a file that
      // stays away is reported at the deadline.
      if (tries == kRunWaitTries) ThrowIfFailed(status, kCannotLock);
    } else if (status.errc != FsErrc::kBusy) {
      ThrowIfFailed(status, kCannotLock);
    } else if (!told) {
      progress_.AddLogLine(kWaiting);
      told = true;
    }
    if (tries == kRunWaitTries) throw RunFailure{kBusy, {}};
    progress_.StillWorking();
    fs_.PauseBeforeRetry();
  }
}

// Finds the file behind a link, its backup name and its work names, and what stands at the file's
// and the backup's names now (file_info_, backup_info_).
void Run::IdentifyFileAndBackup() {
  ThrowIfFailed(fs_.ResolveLink(path_, file_), kCannotResolveLink);
  backup_ = BackupPath(file_);
  names_ = WorkNamesFor(file_);
  ThrowIfFailed(fs_.Identify(file_, file_info_), kCannotCheck);
  ThrowIfFailed(fs_.Identify(backup_, backup_info_), kCannotCheck);
}

// A run cut off inside its swap leaves the backup name as a second name of the file, beside its
// temporary file; any other second name at the backup name is the file's own, not a backup.
bool Run::BackupIsLeftoverNameOfFile() {
  std::optional<FileInfo> temp;
  ThrowIfFailed(fs_.Identify(names_.temp, temp), kCannotCheck);
  return temp.has_value();
}

// Puts right what a run of this program cut off at any moment left beside the file (see
// docs/safety.md), without ever deleting the only copy of the file or of a backup.
void Run::ClearLeftovers() {
  const auto remove = [this](const std::string& name, std::string_view found) {
    ThrowIfFailed(fs_.Remove(name), kCannotClear);
    progress_.AddLogLine(std::string(found) + name);
  };
  if (backup_info_ && file_info_ && backup_info_->SameFileAs(*file_info_)) {
    remove(backup_, kFoundBackupAsFile);
    // Windows keeps a removed name of a file that is open until its last handle closes, and the
    // claim holds one: the claim is taken anew, and what stands at the names looked at again.
    lock_.reset();
    LockFile();
    // A name still there is held by another program; the old backup set aside stays untouched.
    if (backup_info_ && file_info_ && backup_info_->SameFileAs(*file_info_)) {
      throw RunFailure{kCannotClear, backup_};
    }
  }
  std::optional<FileInfo> aside;
  ThrowIfFailed(fs_.Identify(names_.aside, aside), kCannotCheck);
  if (aside && !backup_info_) {
    ThrowIfFailed(fs_.Rename(names_.aside, backup_), kCannotClear);
    progress_.AddLogLine(std::string(kFoundAside) + backup_);
    ThrowIfFailed(fs_.Identify(backup_, backup_info_), kCannotCheck);
  } else if (aside &&
             (backup_info_->kind == FileKind::kRegular || aside->SameFileAs(*backup_info_))) {
    // Either a second name of the backup (cut off while stepping aside; the backup may be a link,
    // whose second name is a name of the link itself) or the backup that a run cut off after its
    // swap had already replaced.
    remove(names_.aside, aside->SameFileAs(*backup_info_) ? kFoundSecondName : kFoundReplaced);
  }
  std::optional<FileInfo> temp;
  ThrowIfFailed(fs_.Identify(names_.temp, temp), kCannotCheck);
  if (temp) remove(names_.temp, kFoundTemp);
}

// Carries out body after the open test and the check of the backup name, with the run's clean-up
// on every way out: a failure, a conversion error, or an exception that leaves progress, which
// goes on to the caller.
template <typename Body>
RunOutcome Run::Carry(Body body) {
  if (!PassesOpenTest() && !PutBackFileOfCutOffSwap()) {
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
    LockFile();
    if (backup_info_ && backup_info_->SameFileAs(*file_info_) && !BackupIsLeftoverNameOfFile()) {
      on_exception.Release();
      return RunOutcome::Failed(std::string(kBackupIsFile), false);
    }
    ClearLeftovers();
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

RunOutcome Run::Rewrite() {
  return Carry([this] {
    progress_.AddLogLine("Октрыли файл: " + path_ + "...");
    RefuseBackupThatIsNoFile();
    FileInfo opened;
    OpenInput(file_, *file_info_, opened);
    RefuseTextItWouldMangle();
    RefuseOwnerItCannotKeep();
    CreateTempOnChange();
    progress_.AddLogLine("Поиск м замена...");
    RewriteLines();
    // Content that came out as it was leaves the file and its backup as they are.
    if (write_on_change_->unchanged()) return;
    FinishTemp(opened);
    SwapIn(opened, std::nullopt);
  });
}

RunOutcome Run::Restore() {
  return Carry([this] {
    progress_.AddLogLine(std::string(kRestoring) + backup_ + "...");
    if (!backup_info_) throw RunFailure{kNoBackup, backup_};
    if (backup_info_->kind == FileKind::kSymbolicLink) throw RunFailure{kBackupIsNoFile, backup_};
    RefuseBackupThatIsNoFile();
    if (!file_info_) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
    FileInfo backup_opened;
    OpenInput(backup_, *backup_info_, backup_opened);
    RefuseOwnerItCannotKeep();
    CreateTemp();
    CopyBytes();
    FinishTemp(backup_opened);
    SwapIn(*file_info_, backup_opened);
    progress_.AddLogLine(kRestored);
  });
}

// A folder or a device at the backup name can be neither replaced nor read as a backup.
void Run::RefuseBackupThatIsNoFile() {
  if (!backup_info_) return;
  if (backup_info_->kind == FileKind::kDirectory) throw RunFailure{kBackupIsFolder, backup_};
  if (backup_info_->kind == FileKind::kOther) throw RunFailure{kBackupIsNoFile, backup_};
}

// Opens the file that the run claimed and identified at path: a file put there since (a sync
// client's swap) is another program's, and the run ends without touching it.
void Run::OpenInput(const std::string& path, const FileInfo& claimed, FileInfo& opened) {
  ThrowIfFailed(fs_.OpenRead(path, input_), kCannotOpen);
  ThrowIfFailed(input_->Describe(opened), kCannotRead);
  if (!opened.MaybeSameFileAs(claimed)) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  input_path_ = path;
  if (opened.coarse_time)
    input_ = std::make_unique<DigestingInput>(std::move(input_), digest_.emplace());
}

// A text the line loop would mangle is refused before anything is written. The first line break
// tells, so the loop itself does no work for it; the reader then gets what was read again.
void Run::RefuseTextItWouldMangle() {
  std::string head;
  SaveText kind = SaveText::kRewritable;
  const OpenAgain open_again = [this](std::unique_ptr<InputFile>& file) {
    return fs_.OpenRead(input_path_, file);
  };
  ThrowIfFailed(ReadHead(*input_, kLineBlockSize, kLineBlockSize, open_again, head, kind),
                kCannotRead);
  switch (kind) {
    case SaveText::kUtf16:
      throw RunFailure{kUtf16, {}};
    case SaveText::kUtf32:
      throw RunFailure{kUtf32, {}};
    case SaveText::kLoneCrBreaks:
      throw RunFailure{kLoneCrBreaks, {}};
    case SaveText::kRewritable:
      break;
  }
  input_ = std::make_unique<HeadFirstInput>(std::move(head), std::move(input_));
}

// The new file takes the save's name, so it must take its owner and group too: a run never hands
// another user's save to the one who started it.
void Run::RefuseOwnerItCannotKeep() { ThrowIfFailed(fs_.CanKeepOwner(file_), kCannotKeepOwner); }

void Run::CreateTemp() {
  ThrowIfFailed(fs_.CreateNew(names_.temp, output_), kCannotCreate);
  temp_made_ = true;
}

// The temporary file is made only once the new content differs from the file's: until then the
// output compares it with the file, read through a handle of its own.
void Run::CreateTempOnChange() {
  std::unique_ptr<InputFile> original;
  ThrowIfFailed(fs_.OpenRead(file_, original), kCannotOpen);
  auto output = std::make_unique<WriteOnChangeOutput>(
      std::move(original),
      [this](std::unique_ptr<OutputFile>& file) {
        FsStatus status = fs_.CreateNew(names_.temp, file);
        temp_made_ = status.ok();
        return status;
      },
      [this](std::unique_ptr<InputFile>& file) { return fs_.OpenRead(file_, file); }, kCopyBlock);
  write_on_change_ = output.get();
  output_ = std::move(output);
}

void Run::RewriteLines() {
  LinePassInfo info;
  const FsStatus status = tervane::RewriteLines(*input_, *output_, settings_, progress_, info);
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
  CheckContentUnchanged();
}

// Where the file system keeps whole seconds only, a write of the same size in the same second
// leaves size and time as they were: the content that stands at the name now must be what was read.
void Run::CheckContentUnchanged() {
  if (!digest_) return;
  std::unique_ptr<InputFile> now;
  ThrowIfFailed(fs_.OpenRead(input_path_, now), kCannotRead);
  ContentDigest digest;
  std::vector<char> block(kCopyBlock);
  for (std::size_t got = 0;; digest.Add(block.data(), got)) {
    progress_.StillWorking();
    ThrowIfFailed(now->Read(block.data(), block.size(), got), kCannotRead);
    if (got == 0) break;
  }
  if (digest.value() != digest_->value()) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
}

// The file becomes the backup and the new content takes its name, unless another program changed
// or replaced the file, or the backup (when it is the source), since they were read.
void Run::SwapIn(const FileInfo& file_as_read, const std::optional<FileInfo>& backup_as_read) {
  // The last moment at which the run can still end with nothing changed, after the long flush.
  progress_.StillWorking();
  // The old backup steps aside rather than being deleted, so a failed swap can put it back.
  std::optional<FileInfo> backup;
  ThrowIfFailed(fs_.Identify(backup_, backup), kCannotCheck);
  if (backup_as_read && !(backup && backup->UnchangedSince(*backup_as_read))) {
    throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  }
  if (backup) {
    // Stepping aside makes a second name before it removes the first: where the first cannot be
    // removed (another user's backup in a shared folder), no second name is made.
    ThrowIfFailed(fs_.CanTakeName(backup_), kCannotMoveOldBackup);
    ThrowIfFailed(fs_.Rename(backup_, names_.aside), kCannotMoveOldBackup);
    aside_made_ = true;
  }
  std::optional<FileInfo> file;
  ThrowIfFailed(fs_.Identify(file_, file), kCannotCheck);
  if (!file || !file->UnchangedSince(file_as_read)) {
    throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  }
  const FsStatus swapped = fs_.Replace(file_, names_.temp, backup_);
  if (swapped.errc == FsErrc::kSwapHalfDone) {
    // The file is whole under the backup name, its own name free: the temporary file stays, so
    // that the next run knows this state and gives the file its name back.
    temp_made_ = false;
    throw RunFailure{kCannotSwap, swapped.message, kLeftAtBackupName,
                     backup_ + std::string(kNextRunPutsBack)};
  }
  ThrowIfFailed(swapped, kCannotSwap);
  temp_made_ = false;
  // Claimed once it has the name: Windows cannot swap in a file that is claimed (the claim holds it
  // open for reading). A run that claimed it first meanwhile clears the old backup itself.
  FileInfo new_file;
  const bool claimed = fs_.LockRuns(file_, new_file_lock_, new_file).ok();
  if (aside_made_) {
    aside_made_ = false;
    if (!claimed) return;
    if (!fs_.Remove(names_.aside).ok()) progress_.AddLogLine(std::string(kLeftover) + names_.aside);
  }
}

// Removes the new content and puts the old backup back. What cannot be undone is named in a log
// line or in the message, and the next run on the file puts it right.
void Run::Undo() {
  input_.reset();
  output_.reset();
  if (temp_made_ && !fs_.Remove(names_.temp).ok()) {
    progress_.AddLogLine(std::string(kLeftover) + names_.temp);
  }
  temp_made_ = false;
  if (aside_made_ && fs_.Rename(names_.aside, backup_).ok()) aside_made_ = false;
}

RunOutcome Run::Report(const RunFailure& failure) {
  Undo();
  std::string text(failure.what);
  if (!failure.system_message.empty()) text += " (" + failure.system_message + ")";
  text += failure.outcome;
  text += failure.outcome_tail;
  if (aside_made_) text += std::string(kOldBackupStays) + names_.aside + ".";
  progress_.AddLogLine(text);
  return RunOutcome::Failed(std::move(text), true);
}

}  // namespace

RunOutcome FileExecute(const std::string& utf8_path, const RunSettings& settings,
                       ProgressSink& progress, FileSystem& fs) {
  RetryingFileSystem retrying(fs, progress);
  return Run(utf8_path, settings, progress, retrying).Rewrite();
}

RunOutcome FileExecute(const std::string& utf8_path, const RunSettings& settings,
                       ProgressSink& progress) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  return FileExecute(utf8_path, settings, progress, *fs);
}

RunOutcome RestoreBackup(const std::string& utf8_path, ProgressSink& progress, FileSystem& fs) {
  // A restore replaces no line, so it has no settings to take.
  const RunSettings unused;
  RetryingFileSystem retrying(fs, progress);
  return Run(utf8_path, unused, progress, retrying).Restore();
}

RunOutcome RestoreBackup(const std::string& utf8_path, ProgressSink& progress) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  return RestoreBackup(utf8_path, progress, *fs);
}

}  // namespace tervane

#include "rewrite_run.h"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "backup_name.h"
#include "line_rewrite.h"
#include "scope_exit.h"

namespace tervane {

namespace {

constexpr std::string_view kErrorCaption = "Ошибка";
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
constexpr std::string_view kNoFreeName = "Не удалось подобрать свободное имя";
constexpr std::string_view kCannotMoveOldBackup = "Не удалось заменить старую резервную копию";
constexpr std::string_view kCannotSwap = "Не удалось создать резервную копию и заменить файл";
constexpr std::string_view kOldBackupStays = " Старая резервная копия осталась под именем ";
constexpr std::string_view kLeftover = "Не удалось удалить временный файл: ";
constexpr std::string_view kRestoring = "Восстановление из резервной копии: ";
constexpr std::string_view kRestored = "Файл и резервная копия поменялись местами.";
// Random names collide with nothing in practice; the bound only keeps a strange folder (one in
// which every name seems taken) from holding the run for ever.
constexpr int kNameTries = 100;
constexpr std::size_t kCopyBlock = 1 << 20;

// A failure after the open test; the run undoes what it did and reports it.
struct RunFailure {
  std::string_view what;
  std::string system_message;
  std::string_view outcome = kLeftUnchanged;
};

void Check(const FsStatus& status, std::string_view what) {
  if (!status.ok()) throw RunFailure{what, status.message};
}

class Run {
 public:
  Run(const std::string& path, RunWindow& window, FileSystem& fs)
      : path_(path), window_(window), fs_(fs), random_(std::random_device{}()) {}

  // FileExecute and RestoreBackup.
  void Rewrite();
  void Restore();

 private:
  bool PassesOpenTest();
  bool FindFileAndBackup();
  template <typename Body>
  void Carry(Body body);
  void RefuseBackupThatIsNoFile();
  void OpenInput(const std::string& path, FileInfo& opened);
  void CreateTemp();
  void RewriteLines();
  void CopyBytes();
  void FinishTemp(const FileInfo& opened);
  void SwapIn(const FileInfo& file_as_read, const std::optional<FileInfo>& backup_as_read);
  std::string NameBesideFile();
  template <typename Take>
  std::string TakeFreeName(Take take, std::string_view what);
  void Undo();
  void Report(const RunFailure& failure);

  const std::string& path_;  // as typed
  std::string file_;         // the file itself, where a link leads
  std::string backup_;
  std::optional<FileInfo> file_info_;    // what stood at the file's and the backup's names
  std::optional<FileInfo> backup_info_;  // when the run began
  RunWindow& window_;
  FileSystem& fs_;
  std::mt19937_64 random_;
  std::unique_ptr<InputFile> input_;
  std::unique_ptr<OutputFile> output_;
  std::string temp_;   // the new content until it is swapped in
  std::string aside_;  // the old backup while the swap may still fail
};

bool Run::PassesOpenTest() {
  std::unique_ptr<InputFile> probe;
  return !path_.empty() && fs_.OpenRead(path_, probe).ok();
}

// Finds the file behind a link and its backup; false when the backup name is the file itself.
bool Run::FindFileAndBackup() {
  Check(fs_.ResolveLink(path_, file_), kCannotResolveLink);
  backup_ = BackupPath(file_);
  Check(fs_.Identify(file_, file_info_), kCannotCheck);
  Check(fs_.Identify(backup_, backup_info_), kCannotCheck);
  return !(file_info_ && backup_info_ && backup_info_->SameFileAs(*file_info_));
}

// Carries out body after the open test and the check of the backup name, with the run's clean-up
// on every way out: a reported failure, or an exception that leaves the window's operations (the
// conversion error among them), which goes on to the caller.
template <typename Body>
void Run::Carry(Body body) {
  if (!PassesOpenTest()) {
    window_.ShowMessage(kNotFound, kErrorCaption);
    window_.EnableRunControls();
    return;
  }
  ScopeExit on_exception([this] {
    // A destructor may not throw; the exception that is unwinding is the one to show.
    try {
      Undo();
      window_.RestoreTotal();
      window_.EnableRunControls();
    } catch (...) {
    }
  });
  try {
    if (FindFileAndBackup()) {
      body();
    } else {
      window_.ShowMessage(kBackupIsFile, kErrorCaption);
    }
  } catch (const RunFailure& failure) {
    on_exception.Release();
    Report(failure);
    return;
  }
  on_exception.Release();
  window_.EnableRunControls();
}

void Run::Rewrite() {
  Carry([this] {
    window_.AddLogLine("Октрыли файл: " + path_ + "...");
    RefuseBackupThatIsNoFile();
    FileInfo opened;
    OpenInput(file_, opened);
    CreateTemp();
    window_.AddLogLine("Поиск м замена...");
    RewriteLines();
    FinishTemp(opened);
    SwapIn(opened, std::nullopt);
  });
}

void Run::Restore() {
  Carry([this] {
    window_.AddLogLine(std::string(kRestoring) + backup_ + "...");
    if (!backup_info_) throw RunFailure{kNoBackup, backup_};
    if (backup_info_->kind == FileKind::kSymbolicLink) throw RunFailure{kBackupIsNoFile, backup_};
    RefuseBackupThatIsNoFile();
    if (!file_info_) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
    FileInfo backup_opened;
    OpenInput(backup_, backup_opened);
    CreateTemp();
    CopyBytes();
    FinishTemp(backup_opened);
    SwapIn(*file_info_, backup_opened);
    window_.AddLogLine(kRestored);
  });
}

// A folder or a device at the backup name can be neither replaced nor read as a backup.
void Run::RefuseBackupThatIsNoFile() {
  if (!backup_info_) return;
  if (backup_info_->kind == FileKind::kDirectory) throw RunFailure{kBackupIsFolder, backup_};
  if (backup_info_->kind == FileKind::kOther) throw RunFailure{kBackupIsNoFile, backup_};
}

void Run::OpenInput(const std::string& path, FileInfo& opened) {
  Check(fs_.OpenRead(path, input_), kCannotOpen);
  Check(input_->Describe(opened), kCannotRead);
}

// A short name in the file's folder, so that it fits wherever the file's own name fits.
std::string Run::NameBesideFile() {
  std::string folder, base_name;
  SharePath(file_, folder, base_name);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = folder + "~tervane-00000000.tmp";
  std::uint64_t bits = random_();
  for (std::size_t i = 0; i < 8; ++i, bits >>= 4) name[folder.size() + 9 + i] = kDigits[bits & 15];
  return name;
}

// Gives take (which creates a file or renames one to the name) free names beside the file until
// one is not taken yet, and returns it.
template <typename Take>
std::string Run::TakeFreeName(Take take, std::string_view what) {
  for (int tries = 1;; ++tries) {
    std::string name = NameBesideFile();
    const FsStatus status = take(name);
    if (status.ok()) return name;
    if (status.errc != FsErrc::kAlreadyExists) Check(status, what);
    if (tries == kNameTries) throw RunFailure{kNoFreeName, {}};
  }
}

void Run::CreateTemp() {
  temp_ = TakeFreeName([this](const std::string& name) { return fs_.CreateNew(name, output_); },
                       kCannotCreate);
}

void Run::RewriteLines() {
  bool write_failed = false;
  const FsStatus status = tervane::RewriteLines(*input_, *output_, window_, write_failed);
  Check(status, write_failed ? kCannotWrite : kCannotRead);
}

void Run::CopyBytes() {
  std::vector<char> block(kCopyBlock);
  for (;;) {
    std::size_t got = 0;
    window_.StillWorking();
    Check(input_->Read(block.data(), block.size(), got), kCannotRead);
    if (got == 0) break;
    Check(output_->Write(block.data(), got), kCannotWrite);
  }
  Check(output_->Commit(), kCannotWrite);
}

// Closes both files once the new content is safe on disk. The input stays open until then, so that
// other programs cannot write it meanwhile where the system allows keeping them out.
void Run::FinishTemp(const FileInfo& opened) {
  output_.reset();
  FileInfo now;
  Check(input_->Describe(now), kCannotRead);
  input_.reset();
  if (!now.UnchangedSince(opened)) throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
}

// The file becomes the backup and the new content takes its name, unless another program changed
// or replaced the file, or the backup (when it is the source), since they were read.
void Run::SwapIn(const FileInfo& file_as_read, const std::optional<FileInfo>& backup_as_read) {
  // The old backup steps aside rather than being deleted, so a failed swap can put it back.
  std::optional<FileInfo> backup;
  Check(fs_.Identify(backup_, backup), kCannotCheck);
  if (backup_as_read && !(backup && backup->UnchangedSince(*backup_as_read))) {
    throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  }
  if (backup) {
    aside_ = TakeFreeName([this](const std::string& name) { return fs_.Rename(backup_, name); },
                          kCannotMoveOldBackup);
  }
  std::optional<FileInfo> file;
  Check(fs_.Identify(file_, file), kCannotCheck);
  if (!file || !file->UnchangedSince(file_as_read)) {
    throw RunFailure{kChangedMeanwhile, {}, kLeftAsChanged};
  }
  Check(fs_.Replace(file_, temp_, backup_), kCannotSwap);
  temp_.clear();
  if (!aside_.empty()) {
    if (!fs_.Remove(aside_).ok()) window_.AddLogLine(std::string(kLeftover) + aside_);
    aside_.clear();
  }
}

// Removes the new content and puts the old backup back. What cannot be undone stays named in
// aside_ or in a log line.
void Run::Undo() {
  input_.reset();
  output_.reset();
  if (!temp_.empty() && !fs_.Remove(temp_).ok()) {
    window_.AddLogLine(std::string(kLeftover) + temp_);
  }
  temp_.clear();
  if (!aside_.empty() && fs_.Rename(aside_, backup_).ok()) aside_.clear();
}

void Run::Report(const RunFailure& failure) {
  Undo();
  std::string text(failure.what);
  if (!failure.system_message.empty()) text += " (" + failure.system_message + ")";
  text += failure.outcome;
  if (!aside_.empty()) text += std::string(kOldBackupStays) + aside_ + ".";
  window_.AddLogLine(text);
  window_.RestoreTotal();
  window_.ShowMessage(text, kErrorCaption);
  window_.EnableRunControls();
}

}  // namespace

void FileExecute(const std::string& utf8_path, RunWindow& window, FileSystem& fs) {
  Run(utf8_path, window, fs).Rewrite();
}

void FileExecute(const std::string& utf8_path, RunWindow& window) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  FileExecute(utf8_path, window, *fs);
}

void RestoreBackup(const std::string& utf8_path, RunWindow& window, FileSystem& fs) {
  Run(utf8_path, window, fs).Restore();
}

void RestoreBackup(const std::string& utf8_path, RunWindow& window) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  RestoreBackup(utf8_path, window, *fs);
}

}  // namespace tervane

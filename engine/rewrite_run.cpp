#include "rewrite_run.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <random>

#include "backup_name.h"
#include "display_text.h"
#include "int_convert.h"
#include "line_io.h"
#include "line_parser.h"

namespace tervane {

namespace {

constexpr std::string_view kErrorCaption = "Ошибка";
constexpr std::string_view kNotFound = "Файл не найден";
constexpr std::string_view kBackupIsFile =
    "Резервная копия получила бы имя самого файла. Файл оставлен без изменений.";
constexpr std::string_view kLeftUnchanged = ". Файл оставлен без изменений.";
constexpr std::string_view kCannotOpen = "Не удалось открыть файл для чтения";
constexpr std::string_view kCannotCreate = "Не удалось создать временный файл";
constexpr std::string_view kCannotRead = "Не удалось прочитать файл";
constexpr std::string_view kCannotWrite = "Не удалось записать новый файл";
constexpr std::string_view kBackupIsFolder = "На месте резервной копии стоит папка";
constexpr std::string_view kCannotMoveOldBackup = "Не удалось заменить старую резервную копию";
constexpr std::string_view kCannotSwap = "Не удалось создать резервную копию и заменить файл";
constexpr std::string_view kLeftover = "Не удалось удалить временный файл: ";
constexpr int kTempNameTries = 100;

// A failure after the open test; the run undoes what it did and reports it.
struct RunFailure {
  std::string_view what;
  std::string system_message;
};

std::string_view DecimalText(std::int64_t value, char (&buffer)[24]) {
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

class Run {
 public:
  Run(const std::string& path, RunWindow& window, FileSystem& fs)
      : path_(path),
        backup_(BackupPath(path)),
        window_(window),
        fs_(fs),
        random_(std::random_device{}()) {}

  void Execute();

 private:
  bool PassesOpenTest();
  void Rewrite();
  void RewriteLines(LineReader& reader, LineWriter& writer);
  void SwapIn();
  std::string UnusedName(const std::string& prefix);
  void Check(const FsStatus& status, std::string_view what);
  void RemoveTemp();
  void Report(const RunFailure& failure);

  const std::string& path_;
  const std::string backup_;
  RunWindow& window_;
  FileSystem& fs_;
  std::mt19937_64 random_;
  std::string temp_;  // the rewritten file while it is being written; empty once swapped in
  std::unique_ptr<InputFile> input_;
  std::unique_ptr<OutputFile> output_;
};

void Run::Check(const FsStatus& status, std::string_view what) {
  if (!status.ok()) throw RunFailure{what, status.message};
}

bool Run::PassesOpenTest() {
  std::unique_ptr<InputFile> probe;
  return !path_.empty() && fs_.OpenRead(path_, probe).ok();
}

std::string Run::UnusedName(const std::string& prefix) {
  for (;;) {
    char hex[17];
    const auto end = std::to_chars(hex, hex + 16, random_() >> 32, 16).ptr;
    std::string name = prefix + ".~" + std::string(hex, end) + ".tmp";
    if (!fs_.Identify(name)) return name;
  }
}

void Run::Execute() {
  if (!PassesOpenTest()) {
    window_.ShowMessage(kNotFound, kErrorCaption);
    window_.EnableRunControls();
    return;
  }
  const std::optional<FileIdentity> file = fs_.Identify(path_);
  const std::optional<FileIdentity> backup = fs_.Identify(backup_);
  if (file && backup && backup->SameFileAs(*file)) {
    window_.ShowMessage(kBackupIsFile, kErrorCaption);
    window_.EnableRunControls();
    return;
  }
  window_.AddLogLine("Октрыли файл: " + path_ + "...");
  try {
    if (backup && backup->is_directory) throw RunFailure{kBackupIsFolder, backup_};
    Rewrite();
    SwapIn();
  } catch (const RunFailure& failure) {
    Report(failure);
    return;
  } catch (const EConvertError&) {
    RemoveTemp();
    window_.RestoreTotal();
    window_.EnableRunControls();
    throw;
  }
  window_.EnableRunControls();
}

void Run::Rewrite() {
  Check(fs_.OpenRead(path_, input_), kCannotOpen);
  for (int tries = 0;; ++tries) {
    const std::string name = UnusedName(path_);
    const FsStatus status = fs_.CreateNew(name, output_);
    if (status.ok()) {
      temp_ = name;
      break;
    }
    if (status.errc != FsErrc::kAlreadyExists || tries == kTempNameTries) {
      Check(status, kCannotCreate);
    }
  }
  window_.AddLogLine("Поиск м замена...");
  LineReader reader(*input_);
  LineWriter writer(*output_);
  RewriteLines(reader, writer);
  Check(writer.Commit(), kCannotWrite);
  output_.reset();
  input_.reset();
}

void Run::RewriteLines(LineReader& reader, LineWriter& writer) {
  // The fields stay disabled for the whole run, so their texts are read once.
  const std::string key_name = window_.KeyNameText();
  const std::string threshold_text = window_.ThresholdText();
  const std::string replacement = window_.ReplacementText();
  const std::string key_name_shown = DisplayText(key_name);
  const std::string replaced_line = "Изменён на " + DisplayText(replacement);
  std::optional<std::int32_t> threshold;  // converted at the first match, as its error shows there
  std::string log_line;
  char number[24];
  std::int64_t line_number = 1;
  std::int64_t changes = 0;
  // Unchanged lines are copied straight from the read block; the writer must take them before
  // the block is read over, and a failure there is a write error.
  bool write_failed = false;
  reader.SetBeforeRefill([&writer, &write_failed] {
    FsStatus status = writer.FlushPending();
    write_failed = !status.ok();
    return status;
  });
  const auto check_read = [this, &write_failed](const FsStatus& status) {
    Check(status, write_failed ? kCannotWrite : kCannotRead);
  };
  bool at_end = false;
  do {
    std::string_view line, key, value;
    bool ends_in_crlf = false;
    check_read(reader.ReadLine(line, ends_in_crlf));
    bool replace = false;
    if (MayYieldKey(line, key_name) && ExtractLine(line, key, value) && !key.empty() &&
        UpCaseEquals(key, key_name)) {
      log_line.assign("Найден ");
      log_line += key_name_shown;
      log_line += " в строке ";
      log_line += DecimalText(line_number, number);
      log_line += " c параметром ";
      AppendDisplayText(value.substr(0, value.find('\0')), log_line);
      window_.AddLogLine(log_line);
      if (!threshold) threshold = StrToInt(threshold_text);
      replace = StrToInt(value) > *threshold;
    }
    if (replace) {
      window_.AddLogLine(replaced_line);
      window_.SetTotal(DecimalText(++changes, number));
      Check(writer.WriteLine(key_name, "=", replacement), kCannotWrite);
    } else if (ends_in_crlf) {
      Check(writer.WriteKept(line.data(), line.size() + 2), kCannotWrite);
    } else {
      Check(writer.WriteLine(line), kCannotWrite);
    }
    ++line_number;
    check_read(reader.AtEnd(at_end));
  } while (!at_end);
}

void Run::SwapIn() {
  // The old backup steps aside rather than being deleted, so a failed swap can put it back.
  std::string aside;
  if (fs_.Identify(backup_)) {
    aside = UnusedName(backup_);
    Check(fs_.Rename(backup_, aside), kCannotMoveOldBackup);
  }
  const FsStatus swapped = fs_.Replace(path_, temp_, backup_);
  if (!swapped.ok()) {
    if (!aside.empty()) fs_.Rename(aside, backup_);
    Check(swapped, kCannotSwap);
  }
  temp_.clear();
  if (!aside.empty() && !fs_.Remove(aside).ok()) {
    window_.AddLogLine(std::string(kLeftover) + aside);
  }
}

void Run::RemoveTemp() {
  input_.reset();
  output_.reset();
  if (!temp_.empty() && !fs_.Remove(temp_).ok()) {
    window_.AddLogLine(std::string(kLeftover) + temp_);
  }
  temp_.clear();
}

void Run::Report(const RunFailure& failure) {
  RemoveTemp();
  std::string text(failure.what);
  if (!failure.system_message.empty()) text += " (" + failure.system_message + ")";
  text += kLeftUnchanged;
  window_.AddLogLine(text);
  window_.RestoreTotal();
  window_.ShowMessage(text, kErrorCaption);
  window_.EnableRunControls();
}

}  // namespace

void FileExecute(const std::string& utf8_path, RunWindow& window, FileSystem& fs) {
  Run(utf8_path, window, fs).Execute();
}

void FileExecute(const std::string& utf8_path, RunWindow& window) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  FileExecute(utf8_path, window, *fs);
}

}  // namespace tervane

#include "command.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "command_line.h"
#include "console.h"
#include "console_progress.h"
#include "data_bytes.h"
#include "dry_run_file_system.h"
#include "error_text.h"
#include "file_system.h"
#include "int_convert.h"
#include "rewrite_run.h"
#include "stop_request.h"
#include "utf8.h"

namespace tervane::cli {

namespace {

constexpr std::string_view kProgram = "tervane-line-changer-cli: ";

// The character or the bytes that ToDataBytes could not encode, for a usage error.
std::string Unencodable(std::string_view unmappable) {
  const Utf8Char c = FirstUtf8Char(unmappable);
  char hex[16];
  if (!c.well_formed) {
    std::string text = c.length == 1 ? "the byte" : "the bytes";
    for (const char byte : unmappable.substr(0, c.length)) {
      std::snprintf(hex, sizeof hex, " 0x%02X", static_cast<unsigned char>(byte));
      text += hex;
    }
    return text + (c.length == 1 ? " is" : " are") + " not UTF-8";
  }
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c.code_point));
  return "the character \"" + std::string(unmappable.substr(0, c.length)) + "\" (" + hex +
         ") has no byte in the data file's code page (" + DataCodePageName() + ")";
}

// Writes a usage error about an option.
void OptionError(std::string_view option, std::string_view what) {
  WriteErr(std::string(kProgram) + std::string(option) + ": " + std::string(what) + "\n");
}

// Encodes an option's text for the data file, or writes the usage error that names the character.
bool ToDataBytesOrExplain(std::string_view option, std::string_view utf8, std::string& bytes) {
  std::string unmappable;
  if (ToDataBytes(utf8, bytes, unmappable)) return true;
  OptionError(option, Unencodable(unmappable));
  return false;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// Refuses settings that could only do harm or nothing, before the file is touched: a line break
// would add lines to the save, a key holding "=" after its first byte matches no line (the first
// "=" from the second byte on ends a key), and a threshold that is no integer would fail at the
// first matching line. Writes the usage error.
bool SettingsAreSound(const std::string& key_name, const std::string& threshold,
                      const std::string& replacement) {
  if (HasLineBreak(key_name)) {
    OptionError("--key", "a key name cannot hold a line break (CR or LF)");
    return false;
  }
  if (key_name.find('=', 1) != std::string::npos) {
    OptionError("--key", R"(a key ends at its first "=" after its first character, so ")" +
                             ShowableUtf8(key_name) + R"(" would match no line)");
    return false;
  }
  if (HasLineBreak(replacement)) {
    OptionError("--set",
                "the replacement cannot hold a line break (CR or LF): it would add lines to the "
                "save");
    return false;
  }
  try {
    StrToInt(threshold);
  } catch (const EConvertError& error) {
    OptionError("--above", ShowableUtf8(error.what()));
    return false;
  }
  return true;
}

// Warns that the file has other names, which a run leaves with the former content: the new file
// takes this name only.
void WarnOfOtherNames(const std::string& path, FileSystem& fs) {
  std::string file;
  std::optional<FileInfo> info;
  if (!fs.ResolveLink(path, file).ok() || !fs.Identify(file, info).ok() || !info ||
      info->kind != FileKind::kRegular || info->names < 2) {
    return;
  }
  const std::uint64_t others = info->names - 1;
  WriteErr(std::string(kProgram) + ShowableUtf8(path) + ": warning: the file has " +
           std::to_string(others) +
           (others == 1 ? " other name (a hard link), which keeps"
                        : " other names (hard links), which keep") +
           " the former content; only this name gets the new one\n");
}

// Writes an error about the file to standard error, as a tool's error line: the program's name,
// the file, the text.
void FileError(const std::string& path, std::string_view utf8_text) {
  WriteErr(std::string(kProgram) + ShowableUtf8(path) + ": " + ShowableUtf8(utf8_text) + "\n");
}

// The closing line of a rewrite, "Всего изменено: N", with its line end.
std::string TotalLine(std::int64_t replacements) {
  return std::string(kTotalCaption) + " " + IntToStr(replacements) + "\n";
}

// A run stopped from outside left the file as it was.
std::string StoppedText(const std::string& path) {
  return std::string(kProgram) + ShowableUtf8(path) +
         ": Работа прервана. Файл оставлен без изменений.\n";
}

int Rewrite(const Options& options) {
  std::string key_name, threshold, replacement;
  if (!ToDataBytesOrExplain("--key", options.key_name, key_name) ||
      !ToDataBytesOrExplain("--above", options.threshold, threshold) ||
      !ToDataBytesOrExplain("--set", options.replacement, replacement) ||
      !SettingsAreSound(key_name, threshold, replacement)) {
    return kExitUsage;
  }
  const RunSettings settings{std::move(key_name), std::move(threshold), std::move(replacement)};
  ConsoleProgress progress;
  const std::unique_ptr<FileSystem> system = MakeSystemFileSystem();
  DryRunFileSystem preview(*system);
  WarnOfOtherNames(options.path, *system);
  try {
    const RunOutcome outcome =
        FileExecute(options.path, settings, progress, options.dry_run ? preview : *system);
    switch (outcome.kind) {
      case RunOutcome::Kind::kDone:
        WriteOut(TotalLine(outcome.replacements));
        return kExitSuccess;
      case RunOutcome::Kind::kFailed:
        // Nothing was written, so nothing was replaced.
        FileError(options.path, outcome.text);
        WriteOut(TotalLine(0));
        return kExitRunFailed;
      case RunOutcome::Kind::kConversionError:
        WriteOut(TotalLine(0));
        FileError(options.path, ErrorDisplayText(outcome.text));
        return kExitUsage;
    }
  } catch (const RunStopped&) {
    WriteErr(StoppedText(options.path));
  }
  return kExitRunFailed;
}

int Restore(const Options& options) {
  ConsoleProgress progress;
  const std::unique_ptr<FileSystem> system = MakeSystemFileSystem();
  WarnOfOtherNames(options.path, *system);
  try {
    const RunOutcome outcome = RestoreBackup(options.path, progress, *system);
    if (outcome.kind == RunOutcome::Kind::kDone) return kExitSuccess;
    FileError(options.path, outcome.text);
  } catch (const RunStopped&) {
    WriteErr(StoppedText(options.path));
  }
  return kExitRunFailed;
}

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
    return command_line.options.restore ? Restore(command_line.options)
                                        : Rewrite(command_line.options);
  } catch (const std::exception& error) {
    WriteErr(std::string(kProgram) + ShowableUtf8(error.what()) + "\n");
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

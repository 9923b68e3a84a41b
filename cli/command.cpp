#include "command.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>

#include "command_line.h"
#include "console.h"
#include "console_window.h"
#include "data_bytes.h"
#include "dry_run_file_system.h"
#include "file_system.h"
#include "int_convert.h"
#include "rewrite_run.h"
#include "stop_request.h"

namespace tervane::cli {

namespace {

// The UTF-8 text of one character, and its code point when it is well formed ("U+00E4").
std::string DescribeCharacter(std::string_view utf8) {
  const auto byte = [&utf8](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  std::uint32_t code_point = 0;
  if (utf8.size() == 2 && (byte(0) & 0xE0) == 0xC0) {
    code_point = ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
  } else if (utf8.size() == 3 && (byte(0) & 0xF0) == 0xE0) {
    code_point = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
  } else if (utf8.size() == 4 && (byte(0) & 0xF8) == 0xF0) {
    code_point = ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) |
                 (byte(3) & 0x3Fu);
  }
  char hex[16];
  if (code_point == 0) {
    std::string text = "the byte";
    for (const char c : utf8) {
      std::snprintf(hex, sizeof hex, " 0x%02X", static_cast<unsigned char>(c));
      text += hex;
    }
    return text;
  }
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code_point));
  std::string text = "\"";
  text.append(utf8).append("\" (").append(hex).append(")");
  return text;
}

// Encodes an option's text for the data file, or writes the usage error that names the character.
bool ToDataBytesOrExplain(std::string_view option, std::string_view utf8, std::string& bytes) {
  std::string unmappable;
  if (ToDataBytes(utf8, bytes, unmappable)) return true;
  WriteErr("tervane-line-changer-cli: " + std::string(option) + ": the character " +
           DescribeCharacter(unmappable) + " has no byte in the data file's code page (" +
           DataCodePageName() + ")\n");
  return false;
}

// The text of a conversion error as the window's error display shows it: a "." is added when the
// message's last character sorts after ".".
std::string ConversionErrorText(const EConvertError& error) {
  std::string text = error.what();
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text + "\n";
}

// A run stopped from outside left the file as it was.
std::string StoppedText(const std::string& path) {
  return "tervane-line-changer-cli: " + path + ": Работа прервана. Файл оставлен без изменений.\n";
}

int Rewrite(const Options& options) {
  std::string key_name, threshold, replacement;
  if (!ToDataBytesOrExplain("--key", options.key_name, key_name) ||
      !ToDataBytesOrExplain("--above", options.threshold, threshold) ||
      !ToDataBytesOrExplain("--set", options.replacement, replacement)) {
    return kExitUsage;
  }
  ConsoleWindow window(std::move(key_name), std::move(threshold), std::move(replacement));
  const std::unique_ptr<FileSystem> system = MakeSystemFileSystem();
  DryRunFileSystem preview(*system);
  try {
    FileExecute(options.path, window, options.dry_run ? preview : *system);
  } catch (const EConvertError& error) {
    WriteOut(window.TotalLine());
    WriteErr(ConversionErrorText(error));
    return kExitUsage;
  } catch (const RunStopped&) {
    WriteErr(StoppedText(options.path));
    return kExitRunFailed;
  }
  WriteOut(window.TotalLine());
  return window.failed() ? kExitRunFailed : kExitSuccess;
}

int Restore(const Options& options) {
  ConsoleWindow window({}, {}, {});
  try {
    RestoreBackup(options.path, window);
  } catch (const RunStopped&) {
    WriteErr(StoppedText(options.path));
    return kExitRunFailed;
  }
  return window.failed() ? kExitRunFailed : kExitSuccess;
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
    WriteErr(std::string("tervane-line-changer-cli: ") + error.what() + "\n");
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

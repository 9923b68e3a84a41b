#include "settings_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli_texts.h"
#include "console.h"
#include "data_bytes.h"
#include "error_text.h"
#include "int_convert.h"
#include "line_parser.h"
#include "utf8.h"

namespace tervane::cli {

namespace {

// The character or the bytes that ToDataBytes could not encode, for a usage error.
std::string Unencodable(std::string_view unmappable) {
  const Utf8Char c = FirstUtf8Char(unmappable);
  char hex[16];
  if (!c.well_formed) {
    std::string bytes;
    for (const char byte : unmappable.substr(0, c.length)) {
      std::snprintf(hex, sizeof hex, " 0x%02X", static_cast<unsigned char>(byte));
      bytes += hex;
    }
    return Tr(c.length == 1 ? kByteNotUtf8 : kBytesNotUtf8, {bytes});
  }
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c.code_point));
  return Tr(kNoByteInCodePage, {unmappable.substr(0, c.length), hex, DataCodePageName()});
}

// Writes a usage error about an option.
void OptionError(std::string_view option, std::string_view what) {
  WriteErr(std::string(kProgramName) + ": " + std::string(option) + ": " + std::string(what) +
           "\n");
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

bool HasSmallLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The text as the program compares it with the file's names: a-z upper-cased.
std::string InCapitals(std::string_view utf8) {
  std::string text = ShowableUtf8(utf8);
  for (char& c : text) c = UpCaseByte(c);
  return text;
}

// Refuses settings that could only do harm or nothing, before any file is touched: an empty key
// matches no line (a key has at least one character), a line break
// would add lines to the save, a key holding "=" after its first byte matches no line (the first
// "=" from the second byte on ends a key), a key or section name with a small letter matches no
// line (the file's names are compared upper-cased), and a threshold that is no integer would fail
// at the first matching line. Writes the usage error. The names are as typed (UTF-8).
bool SettingsAreSound(const Options& typed, const RunSettings& settings) {
  if (settings.key_name.empty()) {
    OptionError("--key", Tr(kKeyEmpty));
    return false;
  }
  if (HasLineBreak(settings.key_name)) {
    OptionError("--key", Tr(kKeyLineBreak));
    return false;
  }
  if (HasSmallLetter(settings.key_name)) {
    OptionError("--key",
                Tr(kKeySmallLetters, {ShowableUtf8(typed.key_name), InCapitals(typed.key_name)}));
    return false;
  }
  if (settings.key_name.find('=', 1) != std::string::npos) {
    OptionError("--key", Tr(kKeyWithEquals, {ShowableUtf8(typed.key_name)}));
    return false;
  }
  if (HasLineBreak(settings.replacement)) {
    OptionError("--set", Tr(kSetLineBreak));
    return false;
  }
  for (std::size_t i = 0; i < settings.sections.size(); ++i) {
    if (HasLineBreak(settings.sections[i])) {
      OptionError("--section", Tr(kSectionLineBreak));
      return false;
    }
    if (HasSmallLetter(settings.sections[i])) {
      OptionError("--section", Tr(kSectionSmallLetters, {ShowableUtf8(typed.sections[i]),
                                                         InCapitals(typed.sections[i])}));
      return false;
    }
  }
  try {
    StrToInt(settings.threshold);
  } catch (const EConvertError& error) {
    OptionError("--above", ShowableUtf8(error.what()));
    return false;
  }
  return true;
}

// A value that begins with "=" is nearly always a misread option: -s=5 gives "=5", which
// would make every TIMER line TIMER==5, no integer to any later run; -k=TIMER matches nothing.
// Refuses it, showing the probable intent, and writes the usage error. The key "=" alone, which
// matches lines such as "==5", is taken as typed.
bool NoLeadingEquals(std::string_view option, std::string_view short_option, std::string_view value,
                     bool lone_equals_allowed) {
  if (!value.starts_with('=') || (lone_equals_allowed && value == "=")) return true;
  std::string rest = ShowableUtf8(value.substr(1));
  if (rest.empty() || rest.find_first_of(" \t") != std::string::npos) rest = '"' + rest + '"';
  const std::string_view shown = short_option.empty() ? option : short_option;
  const std::string intent = std::string(shown) + " " + rest;
  OptionError(option, short_option.empty()
                          ? Tr(kLeadingEquals, {ShowableUtf8(value), intent})
                          : Tr(kLeadingEqualsShort, {ShowableUtf8(value), short_option, intent}));
  return false;
}

}  // namespace

std::optional<RunSettings> SettingsFor(const Options& options) {
  if (!NoLeadingEquals("--key", "-k", options.key_name, true) ||
      !NoLeadingEquals("--set", "-s", options.replacement, false)) {
    return std::nullopt;
  }
  for (const std::string& section : options.sections) {
    if (!NoLeadingEquals("--section", "", section, false)) return std::nullopt;
  }
  RunSettings settings;
  if (!ToDataBytesOrExplain("--key", options.key_name, settings.key_name) ||
      !ToDataBytesOrExplain("--above", options.threshold, settings.threshold) ||
      !ToDataBytesOrExplain("--set", options.replacement, settings.replacement)) {
    return std::nullopt;
  }
  for (const std::string& section : options.sections) {
    if (!ToDataBytesOrExplain("--section", section, settings.sections.emplace_back())) {
      return std::nullopt;
    }
  }
  if (!SettingsAreSound(options, settings)) return std::nullopt;
  settings.longest_held_line = kLongestHeldLine;
  return settings;
}

std::string LineTooLongText(const LineTooLong& error) {
  return Tr(kLineTooLong,
            {IntToStr(error.line_number), IntToStr(static_cast<std::int64_t>(error.limit))});
}

}  // namespace tervane::cli

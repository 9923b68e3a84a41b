// Fuzzes the command line's way from arguments to the data file's bytes: the parse of the
// arguments (a command line to act on names a file at least), and the conversion of the key,
// threshold, replacement and section names to the data file's code page, which must give back
// exactly the text that was typed; and its test of whole texts for UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "data_bytes.h"
#include "display_text.h"
#include "fuzz_check.h"
#include "utf8.h"

using tervane::DisplayText;
using tervane::cli::ParseCommandLine;
using tervane::cli::ToDataBytes;

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Text typed on the command line: converted, it shows again as typed; refused, the character that
// has no byte is named and is part of the text.
void CheckTyped(std::string_view utf8) {
  std::string bytes = "stale";
  std::string unmappable;
  if (ToDataBytes(utf8, bytes, unmappable)) {
    FUZZ_CHECK(DisplayText(bytes) == utf8);
  } else {
    FUZZ_CHECK(!unmappable.empty());
    FUZZ_CHECK(utf8.find(unmappable) != std::string_view::npos);
  }
}

// Bytes of a save: every byte that shows as a character comes back from that character.
void CheckSaveBytes(std::string_view save_bytes) {
  const std::string shown = DisplayText(save_bytes);
  std::string bytes;
  std::string unmappable;
  if (ToDataBytes(shown, bytes, unmappable)) {
    FUZZ_CHECK(bytes == save_bytes);
  } else {
    FUZZ_CHECK(unmappable == kReplacementCharacter);
  }
}

// The whole-text check agrees with reading the text a character at a time.
void CheckUtf8Test(std::string_view text) {
  bool well_formed = true;
  for (std::string_view rest = text; !rest.empty() && well_formed;) {
    const tervane::cli::Utf8Char c = tervane::cli::FirstUtf8Char(rest);
    well_formed = c.well_formed;
    rest.remove_prefix(c.length);
  }
  FUZZ_CHECK(tervane::cli::IsUtf8(text) == well_formed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::string> args{"tervane-line-changer-cli"};
  const auto count = input.ConsumeIntegralInRange<std::size_t>(0, 8);
  for (std::size_t i = 0; i < count; ++i) args.push_back(input.ConsumeRandomLengthString(64));
  const std::string rest = input.ConsumeRemainingBytesAsString();

  const tervane::cli::CommandLine command_line = ParseCommandLine(args);
  if (command_line.exit_status) {
    FUZZ_CHECK(*command_line.exit_status == 0 || *command_line.exit_status == 2);
    FUZZ_CHECK(!command_line.text.empty());
  } else {
    CheckTyped(command_line.options.key_name);
    CheckTyped(command_line.options.threshold);
    CheckTyped(command_line.options.replacement);
    for (const std::string& section : command_line.options.sections) CheckTyped(section);
    FUZZ_CHECK(!command_line.options.paths.empty());
  }
  CheckTyped(rest);
  CheckSaveBytes(rest);
  CheckUtf8Test(rest);
  // What is shown in place of a text that is no UTF-8 is UTF-8.
  FUZZ_CHECK(tervane::cli::IsUtf8(tervane::cli::ShowableUtf8(rest)));
  return 0;
}

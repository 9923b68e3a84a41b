// Fuzzes the command line's way from arguments to the data file's bytes: the parse of the
// arguments, and the conversion of the key, threshold and replacement to the data file's code page,
// which must give back exactly the text that was typed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "data_bytes.h"
#include "display_text.h"
#include "fuzz_check.h"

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
  }
  CheckTyped(rest);
  CheckSaveBytes(rest);
  return 0;
}

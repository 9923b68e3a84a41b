// Fuzzes the line parser: any bytes as a line, and any bytes as the upper-cased key looked for.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "line_parser.h"
#include "line_scan.h"

using tervane::ExtractLine;
using tervane::UpCaseEquals;

namespace {

// Upper-casing as the program defines it, written out plainly: "a".."z" only.
std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool Within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// What ExtractLine gives must put the line back together, so no byte is lost or invented.
void CheckSplit(std::string_view line) {
  std::string_view key, value;
  const bool ok = ExtractLine(line, key, value);
  if (line.empty()) {
    FUZZ_CHECK(ok && key.empty() && value.empty());
    return;
  }
  if (!ok) {
    FUZZ_CHECK(key.empty() && value.empty());
    FUZZ_CHECK(line.find('=', 1) == std::string_view::npos);
    return;
  }
  FUZZ_CHECK(!key.empty());
  FUZZ_CHECK(value.empty() || Within(value, line));
  const bool comment = line.front() == ';' || line.starts_with("//");
  const bool section = !comment && line.size() >= 2 && line.front() == '[' && line.back() == ']';
  if (comment) {
    FUZZ_CHECK(key == ";");
    FUZZ_CHECK(value == line.substr(line.front() == ';' ? 1 : 2));
  } else if (section) {
    FUZZ_CHECK(key == "[]");
    FUZZ_CHECK("[" + std::string(value) + "]" == line);
  } else {
    // The key is the bytes before the first "=" after the first byte.
    FUZZ_CHECK(key.data() == line.data());
    FUZZ_CHECK(key.find('=', 1) == std::string_view::npos);
    FUZZ_CHECK(std::string(key) + "=" + std::string(value) == line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string upper_key = input.ConsumeRandomLengthString(16);
  const std::string line = input.ConsumeRemainingBytesAsString();

  CheckSplit(line);

  // The quick filter may let a line through that does not match, but never hold back one that
  // does, on any of its first bytes. (It sees lines as the reader gives them: without CR or LF.)
  std::string_view key, value;
  if (line.find_first_of("\r\n") == std::string::npos && ExtractLine(line, key, value) &&
      !key.empty() && UpperCased(key) == upper_key) {
    const tervane::KeyFilter filter = tervane::KeyFilter::For(upper_key);
    for (std::size_t length = 0; length <= line.size(); ++length) {
      FUZZ_CHECK(filter.MayMatch(std::string_view(line).substr(0, length)));
    }
  }
  // The comparison the pass makes: with any key looked for, and with the line's own upper-cased
  // bytes, which it must always match.
  const std::string upper = UpperCased(line);
  FUZZ_CHECK(UpCaseEquals(line, upper_key) == (upper == upper_key));
  FUZZ_CHECK(UpCaseEquals(line, upper));
  return 0;
}

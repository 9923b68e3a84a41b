// Fuzzes the run's pass over the lines: any bytes, read and written in blocks of fuzzed sizes and
// handed over in reads of fuzzed sizes, must give exactly what the plain line-by-line model of the
// rewrite gives: the same output, log, totals and conversion error.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_fakes.h"
#include "fuzz_check.h"
#include "int_convert.h"
#include "line_rewrite.h"
#include "memory_files.h"
#include "model_rewrite.h"

using tervane::EConvertError;
using tervane::RewriteLines;
using tervane::RunSettings;
using tervane::test::MemoryInput;
using tervane::test::MemoryOutput;
using tervane::test::ModelResult;
using tervane::test::ModelRewrite;
using tervane::test::RecordingProgress;

namespace {

std::string PickText(FuzzedDataProvider& input, const std::vector<std::string>& usual) {
  const auto pick = input.ConsumeIntegralInRange<std::size_t>(0, usual.size());
  return pick < usual.size() ? usual[pick] : input.ConsumeRandomLengthString(12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Small blocks put every line, break and CR LF pair across a block's edge somewhere; larger ones
  // hold many lines. (The run's own 1 MiB blocks would only make each input slower.)
  const std::size_t block = input.ConsumeBool()
                                ? input.ConsumeIntegralInRange<std::size_t>(1, 80)
                                : input.ConsumeIntegralInRange<std::size_t>(81, 8192);
  const auto chunk = input.ConsumeIntegralInRange<std::size_t>(1, 2 * block);
  RunSettings settings;
  settings.key_name = PickText(input, {"TIMER", "A", ";", "[]", ""});
  settings.threshold = PickText(input, {"100", "-1", "$10", "0x7FFFFFFF", "x"});
  settings.replacement = PickText(input, {"1", "", "\xC6\xC6"});
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  const ModelResult expected = ModelRewrite(bytes, settings);

  MemoryInput in(bytes, chunk);
  MemoryOutput out;
  RecordingProgress progress;
  tervane::LinePassInfo info;
  std::string error;
  try {
    FUZZ_CHECK(RewriteLines(in, out, settings, progress, info, block).ok());
    FUZZ_CHECK(info.replacements == static_cast<std::int64_t>(expected.totals.size()));
    FUZZ_CHECK(out.committed && !info.write_failed);
  } catch (const EConvertError& e) {
    error = e.what();
  }
  FUZZ_CHECK(error == expected.error);
  FUZZ_CHECK(progress.log == expected.log);
  FUZZ_CHECK(progress.totals == expected.totals);
  if (expected.error.empty()) FUZZ_CHECK(out.bytes == expected.output);
  return 0;
}

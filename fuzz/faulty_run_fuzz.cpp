// Fuzzes a whole run on real files through the tests' failure-injection file system: a fuzzed
// save, old backup, settings, and one or two file-system calls made to fail. Whatever fails, the
// save and the old backup keep their content and nothing stray is left unnamed; a run that
// succeeds writes what the plain model of the rewrite writes, and keeps the former content as
// backup and the old backup among the kept copies (or named in its log), or, where that is the
// save's own content, leaves the save and its backup alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine_fakes.h"
#include "file_bytes.h"
#include "fuzz_check.h"
#include "int_convert.h"
#include "model_rewrite.h"
#include "rewrite_run.h"
#include "temp_folder.h"

using tervane::FileExecute;
using tervane::RunOutcome;
using tervane::RunSettings;
using tervane::test::Fault;
using tervane::test::FaultyFileSystem;
using tervane::test::ModelRewrite;
using tervane::test::ReadBytes;
using tervane::test::RecordingProgress;
using tervane::test::Step;
using tervane::test::TempFolder;
using tervane::test::WriteBytes;

namespace {

struct Outcome {
  RecordingProgress progress;
  RunOutcome run;
  bool failed() const { return run.kind != RunOutcome::Kind::kDone; }
  // Whether a log line or the message names path, as the run does with what it could not remove.
  bool Names(const std::string& path) const {
    for (const std::string& line : progress.log) {
      if (line.find(path) != std::string::npos) return true;
    }
    return run.text.find(path) != std::string::npos;
  }
};

void Run(const std::string& path, const RunSettings& settings, tervane::FileSystem& fs,
         Outcome& outcome) {
  outcome.run = FileExecute(path, settings, outcome.progress, fs);
}

std::string PickText(FuzzedDataProvider& input, const std::vector<std::string>& usual) {
  const auto pick = input.ConsumeIntegralInRange<std::size_t>(0, usual.size());
  return pick < usual.size() ? usual[pick] : input.ConsumeRandomLengthString(12);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The run flushes what it writes; in memory that costs nothing, and the fuzzer runs faster.
  if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm")) {
    setenv("TMPDIR", "/dev/shm", 0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<Fault> faults;
  const int fault_count = input.ConsumeIntegralInRange(1, 2);
  for (int i = 0; i < fault_count; ++i) {
    const auto step =
        static_cast<Step>(input.ConsumeIntegralInRange(0, static_cast<int>(Step::kReplace)));
    faults.push_back({step, input.ConsumeIntegralInRange(1, 6)});
  }
  RunSettings settings;
  settings.key_name = PickText(input, {"TIMER", "A", ";", "[]"});
  settings.threshold = PickText(input, {"100", "-1", "$10", "x"});
  settings.replacement = PickText(input, {"1", "", "TIMER=5"});
  std::optional<std::string> old_backup;
  if (input.ConsumeBool()) old_backup = input.ConsumeRandomLengthString(16);
  const std::string original = input.ConsumeRemainingBytesAsString();

  const tervane::test::ModelResult expected = ModelRewrite(original, settings);

  TempFolder dir;
  const std::string path = dir.File("world.scp");
  const std::string backup = dir.File("world.bak");
  WriteBytes(path, original);
  if (old_backup) WriteBytes(backup, *old_backup);
  FaultyFileSystem fs(faults);
  Outcome outcome;
  Run(path, settings, fs, outcome);

  const std::vector<std::string> names = dir.Names();
  const auto present = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  FUZZ_CHECK(present("world.scp"));
  bool old_backup_kept = false;
  bool old_backup_among_copies = false;
  if (present("world backups")) {
    // The one thing a run puts there is the old backup it replaced.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "world backups")) {
      FUZZ_CHECK(old_backup && ReadBytes(entry.path().string()) == *old_backup);
      old_backup_among_copies = true;
    }
  }
  for (const std::string& name : names) {
    if (name == "world.scp" || name == "world.bak" || name == "world backups") continue;
    // Anything else is a file the run could not remove or put back, and says so.
    FUZZ_CHECK(outcome.Names(dir.File(name)));
    if (old_backup && ReadBytes(dir.File(name)) == *old_backup) old_backup_kept = true;
  }
  // The run ends with a conversion error only where the model meets one.
  FUZZ_CHECK(outcome.run.kind != RunOutcome::Kind::kConversionError || !expected.error.empty());
  if (outcome.failed()) {
    FUZZ_CHECK(ReadBytes(path) == original);
    if (old_backup) {
      FUZZ_CHECK(old_backup_kept || (present("world.bak") && ReadBytes(backup) == *old_backup));
    } else {
      FUZZ_CHECK(!present("world.bak"));
    }
  } else {
    FUZZ_CHECK(expected.error.empty());
    FUZZ_CHECK(ReadBytes(path) == expected.output);
    if (expected.output == original) {
      // Nothing to change: the save and its backup stay as they were.
      FUZZ_CHECK(old_backup ? present("world.bak") && ReadBytes(backup) == *old_backup
                            : !present("world.bak"));
    } else {
      FUZZ_CHECK(ReadBytes(backup) == original);
      FUZZ_CHECK(!old_backup || old_backup_among_copies || old_backup_kept);
    }
  }
  return 0;
}

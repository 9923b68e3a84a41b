#include "stream_run.h"

#include <memory>

#include "cli_texts.h"
#include "command_line.h"
#include "int_convert.h"
#include "line_rewrite.h"
#include "run_texts.h"
#include "save_text.h"
#include "standard_streams.h"

namespace tervane::cli {

namespace {

// The preview's output: it takes everything and keeps nothing.
class DiscardedOutput final : public OutputFile {
 public:
  FsStatus Write(const char*, std::size_t) override { return FsStatus::Ok(); }
  FsStatus Commit() override { return FsStatus::Ok(); }
};

std::string Failed(const char* what, const FsStatus& status) {
  return Tr(what) + " (" + status.message + ")";
}

// What the rewrite would do to a text that is not kRewritable, as the refusal says it.
std::string RefusalText(SaveText kind) {
  switch (kind) {
    case SaveText::kUtf16:
      return Tr(kStreamIsUtf16);
    case SaveText::kUtf32:
      return Tr(kStreamIsUtf32);
    case SaveText::kLoneCrBreaks:
      return Tr(kStreamLoneCr);
    case SaveText::kRewritable:
      break;
  }
  return {};
}

}  // namespace

RunOutcome StreamExecute(const RunSettings& settings, ProgressSink& progress, bool dry_run) {
  progress.AddLogLine(std::string(kOpenedFile).append(kStandardStreams).append("..."));
  // Standard input cannot be read again from its start: what tells its kind (its first bytes and
  // first line break) is looked at as it is read. A first line that fits in a block is read ahead,
  // so that a text the rewrite would mangle is refused before anything is written.
  CheckedTextInput input(StandardInput());
  if (const FsStatus status = input.ReadAhead(kLineBlockSize); !status.ok()) {
    return RunOutcome::Failed(Failed(kCannotReadStandardInput, status), true);
  }
  if (input.kind() && *input.kind() != SaveText::kRewritable) {
    const SaveText kind = *input.kind();
    return RunOutcome::Failed(
        RefusalText(kind) + (kind == SaveText::kLoneCrBreaks ? Tr(kNothingWritten) : ""), true);
  }
  progress.AddLogLine(std::string(kSearchAndReplace));
  const std::unique_ptr<OutputFile> output =
      dry_run ? std::make_unique<DiscardedOutput>() : StandardOutput();
  LinePassInfo info;
  try {
    const FsStatus status = RewriteLines(input, *output, settings, progress, info);
    if (!status.ok()) {
      if (!info.write_failed && input.kind() && *input.kind() != SaveText::kRewritable) {
        // Told only past a first line longer than the block, of which some went out.
        return RunOutcome::Failed(RefusalText(*input.kind()) + Tr(kPartlyWritten), true);
      }
      return RunOutcome::Failed(
          Failed(info.write_failed ? kCannotWriteStandardOutput : kCannotReadStandardInput, status),
          true);
    }
  } catch (const EConvertError& error) {
    return RunOutcome::ConversionError(error.what());
  }
  return RunOutcome::Done(info.replacements);
}

}  // namespace tervane::cli

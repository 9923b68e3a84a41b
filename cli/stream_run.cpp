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

std::string Failed(std::string_view what, const FsStatus& status) {
  return std::string(what) + " (" + status.message + ")";
}

}  // namespace

RunOutcome StreamExecute(const RunSettings& settings, ProgressSink& progress, bool dry_run) {
  progress.AddLogLine(std::string(kOpenedFile).append(kStandardStreams).append("..."));
  std::unique_ptr<InputFile> input = StandardInput();
  std::string head;
  SaveText kind = SaveText::kRewritable;
  // Standard input cannot be read again from its start, so its first line is kept whole, up to a
  // limit far beyond any save's.
  constexpr std::size_t kHeadLimit = std::size_t{64} << 20;
  const OpenAgain no_second_read = [](std::unique_ptr<InputFile>&) {
    return FsStatus::Fail(FsErrc::kOther, kFirstLineTooLong);
  };
  if (const FsStatus status =
          ReadHead(*input, kLineBlockSize, kHeadLimit, no_second_read, head, kind);
      !status.ok()) {
    return RunOutcome::Failed(Failed(kCannotReadStandardInput, status), true);
  }
  switch (kind) {
    case SaveText::kUtf16:
      return RunOutcome::Failed(kStreamIsUtf16, true);
    case SaveText::kUtf32:
      return RunOutcome::Failed(kStreamIsUtf32, true);
    case SaveText::kLoneCrBreaks:
      return RunOutcome::Failed(kStreamLoneCr, true);
    case SaveText::kRewritable:
      break;
  }
  progress.AddLogLine(std::string(kSearchAndReplace));
  HeadFirstInput whole(std::move(head), std::move(input));
  const std::unique_ptr<OutputFile> output =
      dry_run ? std::make_unique<DiscardedOutput>() : StandardOutput();
  LinePassInfo info;
  try {
    const FsStatus status = RewriteLines(whole, *output, settings, progress, info);
    if (!status.ok()) {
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

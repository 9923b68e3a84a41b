/*
 * Turns the outcomes of a call's files into one line of JSON. JsonReport walks the files once, in
 * order, adding an entry for each to an array and summing the replaced counts, then wraps both in
 * the top-level object. The ordered JSON type keeps keys as inserted here.
 */
#include "report.h"

#include <nlohmann/json.hpp>

namespace tervane::cli {

namespace {

const char* OutcomeName(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::kChanged:
      return "changed";
    case FileOutcome::kUnchanged:
      return "unchanged";
    case FileOutcome::kFailed:
      return "failed";
    case FileOutcome::kRefused:
      return "refused";
    case FileOutcome::kStopped:
      break;
  }
  return "stopped";
}

nlohmann::ordered_json OrNull(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string JsonReport(const std::deque<FileReport>& files, bool preview, int exit_status) {
  // Made an array outright: a default JSON value is null, which an empty files would then print
  // instead of [].
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  std::int64_t replaced = 0;
  for (const FileReport& file : files) {
    // Files that failed, were refused or stopped add nothing to the total but keep their count in
    // their own entry: changed 3 and failed 2 give 3.
    if (file.outcome == FileOutcome::kChanged || file.outcome == FileOutcome::kUnchanged) {
      replaced += file.replaced;
    }
    list.push_back({{"path", file.path},
                    {"outcome", OutcomeName(file.outcome)},
                    {"replaced", file.replaced},
                    {"backup", OrNull(file.backup)},
                    {"warnings", file.warnings},
                    {"error", OrNull(file.error)}});
  }
  const nlohmann::ordered_json document = {{"exit_status", exit_status},
                                           {"preview", preview},
                                           {"replaced", replaced},
                                           {"files", std::move(list)}};
  // The texts are made well-formed UTF-8 before they come here; a byte that is not would be
  // replaced rather than end the program.
  return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace tervane::cli

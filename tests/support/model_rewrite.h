// A plain model of the rewrite of a save's lines, written line by line for clarity rather than
// speed, against which tests (and the fuzz target) check the engine's block-wise rewrite. It
// shares with the engine only the integer conversions and the display of data-file bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run_settings.h"

namespace tervane::test {

// What the rewrite of one input gives.
struct ModelResult {
  std::string output;                 // the bytes written, up to a conversion error
  std::vector<std::string> log;       // the log lines added by the pass over the lines (UTF-8)
  std::vector<std::string> totals;    // the counter's texts, one per replaced line
  std::string error;                  // the conversion error's message when one ended the pass
  std::vector<std::size_t> sections;  // each head of a section asked for: its index in sections
};

// The input's lines split at LF, with every CR dropped (one before LF belongs to the break; any
// other is a lone CR); no empty line after a final LF; an empty input is one empty line.
std::vector<std::string> ModelLines(std::string_view input);

// Rewrites input line by line: each line is written with CR LF, a line whose upper-cased key equals
// the key name and whose value is greater than the threshold as "name=replacement", where settings
// name sections only in those (from a head "[NAME]" whose name upper-cased is one of them, itself
// included, to the next line that begins with "["; blanks and a comment may follow the "]"). A
// UTF-8 mark (EF BB BF) at the start is written as it is, and the lines are those of the input
// after it. Never throws: a conversion error ends the pass and is put in the result.
ModelResult ModelRewrite(std::string_view input, const RunSettings& settings);

}  // namespace tervane::test

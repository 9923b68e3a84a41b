// Writes the manual page's OPTIONS and EXIT STATUS sections from the command line's tables
// (options.h), so that the page says what the help says. A build tool, not part of the program:
//   manual_sections options|exit-status
#include <cctype>
#include <iostream>
#include <string>
#include <string_view>

#include "options.h"

namespace {

using tervane::cli::ExitStatusRow;
using tervane::cli::GroupTitle;
using tervane::cli::kExitStatuses;
using tervane::cli::kOptions;
using tervane::cli::OptionGroup;
using tervane::cli::OptionRow;

// text as the body of a manual page's paragraph: one line, its hyphens and backslashes as troff
// wants them, and the help's line breaks (with the spaces that indent what follows) as spaces.
std::string Troff(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      out += ' ';
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

// A sentence: its first letter a capital, a full stop at its end.
std::string Sentence(std::string_view text) {
  std::string out = Troff(text);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  if (!out.empty() && out.back() != '.') out += '.';
  return out;
}

// "\fB\-k\fR, \fB\-\-key\fR \fINAME\fR".
std::string Names(const OptionRow& row) {
  std::string out;
  std::string_view names = row.names;
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    if (!out.empty()) out += ", ";
    out += "\\fB" + Troff(names.substr(0, comma)) + "\\fR";
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
  }
  if (!row.argument.empty()) out += " \\fI" + std::string(row.argument) + "\\fR";
  return out;
}

void WriteOptions() {
  for (const OptionGroup group :
       {OptionGroup::kWhatToChange, OptionGroup::kHowToRun, OptionGroup::kInformation}) {
    std::cout << ".SS \"" << GroupTitle(group) << "\"\n";
    for (const OptionRow& row : kOptions) {
      if (row.group != group) continue;
      std::cout << ".TP\n" << Names(row) << "\n" << Sentence(row.help) << "\n";
      if (!row.default_value.empty()) {
        std::cout << "Default: \\fB" << Troff(row.default_value) << "\\fR.\n";
      }
    }
  }
}

void WriteExitStatuses() {
  for (const ExitStatusRow& row : kExitStatuses) {
    std::cout << ".TP\n.B " << row.status << "\n" << Sentence(row.meaning) << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc == 2 ? argv[1] : "";
  if (what == "options") {
    WriteOptions();
  } else if (what == "exit-status") {
    WriteExitStatuses();
  } else {
    std::cerr << "usage: manual_sections options|exit-status\n";
    return 2;
  }
  return std::cout.flush() ? 0 : 1;
}

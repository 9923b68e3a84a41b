// The docs against the command line's tables (cli/options.h), which the help and the manual page
// are made from: each docs' option table names every option, short and long form together, with
// its argument and its default, and no other; each list of exit statuses gives every status of
// the table and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"

namespace tervane::cli_test {
namespace {

using cli::kExitStatuses;
using cli::kOptions;
using cli::OptionRow;

std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream file(std::string(TERVANE_SOURCE_DIR) + "/" + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// An option table's row: the option names in its first cell ("`-k`, `--key NAME`" gives "-k"
// and "--key", and the argument NAME) and its second cell, the default.
struct DocRow {
  std::set<std::string> names;
  std::string argument;
  std::string default_cell;
};

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream row(line.substr(1));
  for (std::string cell; std::getline(row, cell, '|');) {
    const std::size_t start = cell.find_first_not_of(' ');
    const std::size_t end = cell.find_last_not_of(' ');
    cells.push_back(start == std::string::npos ? "" : cell.substr(start, end - start + 1));
  }
  return cells;
}

// The rows of the option tables in lines[from, to).
std::vector<DocRow> OptionTable(const std::vector<std::string>& lines, std::size_t from,
                                std::size_t to) {
  std::vector<DocRow> rows;
  static const std::regex name(R"(`([-/][-?a-z]*)( ([A-Z]+))?`)");
  for (std::size_t i = from; i < to; ++i) {
    if (!lines[i].starts_with("| `-")) continue;
    const std::vector<std::string> cells = Cells(lines[i]);
    DocRow row;
    for (std::sregex_iterator match(cells.at(0).begin(), cells.at(0).end(), name), end;
         match != end; ++match) {
      row.names.insert((*match)[1]);
      if ((*match)[3].matched) row.argument = (*match)[3];
    }
    row.default_cell = cells.at(1);
    rows.push_back(row);
  }
  return rows;
}

std::set<std::string> NamesOf(const OptionRow& option) {
  std::set<std::string> names;
  std::stringstream list{std::string(option.names)};
  for (std::string one; std::getline(list, one, ',');) names.insert(one);
  return names;
}

// A docs file and the part of it that describes the command line: from the line that begins
// with start to the next heading of its level or above.
struct DocPart {
  std::string path;
  std::string start;
  std::string exit_status;  // the start of the exit-status passage within it
};

void PrintTo(const DocPart& part, std::ostream* out) { *out << part.path << " " << part.start; }

class CliDocsTest : public testing::TestWithParam<DocPart> {
 protected:
  // The part's lines: [from, to).
  void Find(const std::vector<std::string>& lines, std::size_t& from, std::size_t& to) const {
    const DocPart& part = GetParam();
    from = 0;
    while (from < lines.size() && !lines[from].starts_with(part.start)) ++from;
    ASSERT_LT(from, lines.size()) << part.start << " is not in " << part.path;
    const std::string level = part.start.substr(0, part.start.find(' ') + 1);
    to = from + 1;
    while (to < lines.size() &&
           !(lines[to].starts_with("#") && lines[to].find_first_not_of('#') <= level.size() - 1)) {
      ++to;
    }
  }
};

TEST_P(CliDocsTest, OptionTableSaysWhatTheTableSays) {
  const std::vector<std::string> lines = LinesOf(GetParam().path);
  std::size_t from = 0, to = 0;
  ASSERT_NO_FATAL_FAILURE(Find(lines, from, to));
  const std::vector<DocRow> rows = OptionTable(lines, from, to);
  ASSERT_FALSE(rows.empty()) << "no option table";
  std::set<std::string> documented;
  for (const DocRow& row : rows) documented.insert(row.names.begin(), row.names.end());
  std::set<std::string> options{"/?"};  // Windows' own way to ask for help
  for (const OptionRow& option : kOptions) {
    const std::set<std::string> names = NamesOf(option);
    options.insert(names.begin(), names.end());
    const std::string long_name = *std::find_if(
        names.begin(), names.end(), [](const std::string& one) { return one.starts_with("--"); });
    const DocRow* found = nullptr;
    for (const DocRow& row : rows) {
      if (row.names.contains(long_name)) found = &row;
    }
    ASSERT_NE(found, nullptr) << long_name << " has no row";
    for (const std::string& name : names) {
      EXPECT_TRUE(found->names.contains(name)) << name << " is not in the row of " << long_name;
    }
    EXPECT_EQ(found->argument, option.argument) << "the argument of " << long_name;
    EXPECT_EQ(found->default_cell,
              option.default_value.empty() ? "" : "`" + std::string(option.default_value) + "`")
        << "the default of " << long_name;
  }
  for (const std::string& name : documented) {
    EXPECT_TRUE(options.contains(name)) << name << " is documented but is no option";
  }
}

TEST_P(CliDocsTest, ExitStatusesAreTheTables) {
  const std::vector<std::string> lines = LinesOf(GetParam().path);
  std::size_t from = 0, to = 0;
  ASSERT_NO_FATAL_FAILURE(Find(lines, from, to));
  std::size_t at = from;
  while (at < to && !lines[at].starts_with(GetParam().exit_status)) ++at;
  ASSERT_LT(at, to) << "no exit statuses after " << GetParam().exit_status;
  // The passage: up to the blank line that ends its paragraph (past the heading's own blank).
  std::string passage;
  for (std::size_t i = at + (lines[at].starts_with("#") ? 2 : 0); i < to && !lines[i].empty();
       ++i) {
    passage += lines[i] + " ";
  }
  // "`0` success", "`2` — ошибка": a status, then what it means.
  static const std::regex status(R"(`(\d)` [^`\d])");
  std::set<int> said;
  for (std::sregex_iterator match(passage.begin(), passage.end(), status), end; match != end;
       ++match) {
    said.insert(std::stoi((*match)[1]));
  }
  std::set<int> table;
  for (const auto& row : kExitStatuses) table.insert(row.status);
  EXPECT_EQ(said, table) << passage;
}

INSTANTIATE_TEST_SUITE_P(
    Docs, CliDocsTest,
    testing::Values(DocPart{"README.md", "## The command line", "Exit status"},
                    DocPart{"docs/command-line.md", "# The command line", "## Exit status"},
                    DocPart{"docs/player-readme.md", "## Командная строка", "Код выхода:"},
                    DocPart{"docs/player-readme.md", "## The command line", "Exit status:"}),
    [](const testing::TestParamInfo<DocPart>& param_info) {
      std::string name = param_info.param.path + "_" + param_info.param.start;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace tervane::cli_test

// The command line's options and exit statuses, in one table each: the help's option lines and
// exit statuses, and the manual page's OPTIONS and EXIT STATUS sections, are made from them
// (command_line.cpp, manual_sections.cpp), and a test holds the docs' option tables and exit
// status lists to them. Their texts are English, marked with N_ for the catalogue: the help shows
// them in the user's language (language.h), the manual page as they stand.
#pragma once

#include <string_view>

#include "language.h"
#include "run_settings.h"

namespace tervane::cli {

// The help's groups of options, in their order.
enum class OptionGroup { kWhatToChange, kHowToRun, kInformation };

constexpr std::string_view GroupTitle(OptionGroup group) {
  switch (group) {
    case OptionGroup::kWhatToChange:
      return N_("What to change");
    case OptionGroup::kHowToRun:
      return N_("How to run");
    case OptionGroup::kInformation:
      break;
  }
  return N_("Information");
}

struct OptionRow {
  std::string_view names;          // as the parser takes them: "-k,--key"
  std::string_view argument;       // the value's name, or empty for a flag
  std::string_view default_value;  // the value without the option, or empty
  // What it does: a sentence or two, with "\n" where the help's column breaks its line.
  std::string_view help;
  OptionGroup group;
};

inline constexpr OptionRow kOptions[] = {
    {"-k,--key", "NAME", kDefaultKeyName,
     N_("The key name: a line matches when its key, upper-cased,\nequals it"),
     OptionGroup::kWhatToChange},
    {"-a,--above", "N", kDefaultThreshold,
     N_("The threshold: a matching line whose value is greater\nis replaced"),
     OptionGroup::kWhatToChange},
    {"-s,--set", "TEXT", kDefaultReplacement, N_("The replacement text written after NAME="),
     OptionGroup::kWhatToChange},
    {"--section", "NAME", "",
     N_("Change only the lines under the head [NAME], up to the\nnext line that begins with \"[\"; "
        "may be given more than once"),
     OptionGroup::kWhatToChange},
    {"--dry-run", "", "",
     N_("Read the file, check what a run needs and print what it\nwould print, writing nothing"),
     OptionGroup::kHowToRun},
    {"--check", "", "",
     N_("As --dry-run, and exit with status 3 where a run would\nchange a file (its bytes, its "
        "backup, or what a cut-off\nrun left beside it)"),
     OptionGroup::kHowToRun},
    {"--restore", "", "",
     N_("Put the backup back: the file and its backup swap\ntheir contents, so a second --restore "
        "undoes the\nfirst. Takes no other option but -q, --json and\n--force: there is no "
        "--restore --dry-run"),
     OptionGroup::kHowToRun},
    {"--restore-kept", "N", "",
     N_("Put back the kept copy N (its number or its file name,\nas --kept lists it): the file "
        "takes its content and\nbecomes the backup, the former backup is kept, the\ncopy stays. "
        "Takes no other option but -q, --json and\n--force"),
     OptionGroup::kHowToRun},
    {"--kept", "", "",
     N_("List the kept copies of each file (the backups that\nlater runs replaced, in the folder "
        "\"NAME backups\"\nbeside it), oldest first, one path a line. Takes no\nother option "
        "but -q"),
     OptionGroup::kHowToRun},
    {"--force", "", "",
     N_("With --restore or --restore-kept: restore even where\nanother file shares the backup "
        "(world.cfg beside\nworld.scp)"),
     OptionGroup::kHowToRun},
    {"-q,--quiet", "", "",
     N_("Print no log lines and no count; errors and warnings\nstill go to standard error"),
     OptionGroup::kHowToRun},
    {"--json", "", "",
     N_("Print no log lines: standard output gets one JSON\ndocument for the call, each file's "
        "outcome, count,\nbackup, warnings and error"),
     OptionGroup::kHowToRun},
    {"-h,--help", "", "", N_("Print this help and exit"), OptionGroup::kInformation},
    {"--version", "", "", N_("Print the version and exit"), OptionGroup::kInformation},
};

// The row of the option named names, found while compiling: a name the table lacks does not
// compile.
consteval const OptionRow& Option(std::string_view names) {
  for (const OptionRow& row : kOptions) {
    if (row.names == names) return row;
  }
  throw "no such option in kOptions";
}

struct ExitStatusRow {
  int status;
  // What it means, with "\n" and five spaces where the help breaks its line.
  std::string_view meaning;
};

// With several files, the call's status is the worst of theirs, a failure's before 3.
inline constexpr ExitStatusRow kExitStatuses[] = {
    {0, N_("success")},
    {1, N_("the run failed or was refused and the file is unchanged (the file cannot be opened,\n"
           "     a step failed, a save it would mangle or could not give back to its owner, no "
           "backup\n"
           "     to restore, a backup that another file shares); or the call was stopped, or its\n"
           "     standard output could not be written")},
    {2, N_("a usage error, or a matched value that is no integer; the file is unchanged")},
    {3, N_("with --check: a run would change a file; nothing was written")},
};

}  // namespace tervane::cli

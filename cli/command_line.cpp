#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace tervane::cli {

namespace {

constexpr char kProgramName[] = "tervane-line-changer-cli";

constexpr char kUsage[] = "Usage: tervane-line-changer-cli [OPTIONS] FILE...\n";

constexpr char kDescription[] =
    "Rewrites save files in place: every line whose key, upper-cased, is NAME and whose integer\n"
    "value is above N becomes NAME=TEXT; all other lines are copied unchanged. The former content\n"
    "of each file is kept as its backup: the same folder and base name, extension .bak.\n"
    "The command is its own confirmation: nothing is asked. FILE - reads standard input and\n"
    "writes the rewritten text to standard output, with no backup.\n";

constexpr char kFooter[] =
    "Each FILE gets a run of its own, in the order given: its log, then its count; after several\n"
    "files, the total over all. A failed run prints no count and does not stop the others.\n"
    "Key and section names are compared with the file's names upper-cased, so type them in\n"
    "capitals: a name holding a small letter a-z is a usage error.\n"
    "\n"
    "Exit status (with several files, the worst of them):\n"
    "  0  success\n"
    "  1  the run failed or was refused and the file is unchanged (the file cannot be opened,\n"
    "     a step failed, a save it would mangle or could not give back to its owner, no backup\n"
    "     to restore)\n"
    "  2  a usage error, or a matched value that is no integer; the file is unchanged\n"
    "\n"
    "Examples:\n"
    "  tervane-line-changer-cli --dry-run saves/world.scp\n"
    "      show what a run would change, writing nothing\n"
    "  tervane-line-changer-cli -k GOLD -a 0 -s 999 --section \"WORLD 2\" saves/*.scp\n"
    "      set every GOLD above 0 to 999, under the head [WORLD 2] only, in every save\n"
    "  tervane-line-changer-cli -q -k GOLD -a 0 -s 999 - < a.scp > b.scp\n"
    "      rewrite a.scp into b.scp, silently\n"
    "\n"
    "The manual page (man tervane-line-changer-cli) says more.";

constexpr char kWhatGroup[] = "What to change";
constexpr char kHowGroup[] = "How to run";
constexpr char kInfoGroup[] = "Information";

std::string UsageError(std::string_view what) {
  return std::string(kProgramName) + ": " + std::string(what) +
         "\nRun with --help for more information.\n";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  Options& o = result.options;
  CLI::App app(kDescription, kProgramName);
  // A path such as /k on Windows is a path, not an option.
  app.allow_windows_style_options(false);
  app.footer(kFooter);
  CLI::Option* const key =
      app.add_option("-k,--key", o.key_name,
                     "The key name: a line matches when its key, upper-cased,\nequals it "
                     "[default: TIMER]")
          ->type_name("NAME")
          ->group(kWhatGroup);
  CLI::Option* const above =
      app.add_option("-a,--above", o.threshold,
                     "The threshold: a matching line whose value is greater\nis replaced "
                     "[default: 100]")
          ->type_name("N")
          ->group(kWhatGroup);
  CLI::Option* const set = app.add_option("-s,--set", o.replacement,
                                          "The replacement text written after NAME= [default: 1]")
                               ->type_name("TEXT")
                               ->group(kWhatGroup);
  CLI::Option* const section =
      app.add_option("--section", o.sections,
                     "Change only the lines under the head [NAME], up to the\nnext line that "
                     "begins with \"[\"; may be given more than once")
          ->type_name("NAME")
          ->allow_extra_args(false)
          ->group(kWhatGroup);
  CLI::Option* const dry_run =
      app.add_flag("--dry-run", o.dry_run,
                   "Read the file, check what a run needs and print what it\nwould print, "
                   "writing nothing")
          ->group(kHowGroup);
  app.add_flag("--restore", o.restore,
               "Put the backup back: the file and its backup swap\ntheir contents, so a second "
               "--restore undoes the first")
      ->group(kHowGroup);
  app.add_flag("-q,--quiet", o.quiet,
               "Print no log lines and no count; errors and warnings\nstill go to standard error")
      ->group(kHowGroup);
  app.set_help_flag("-h,--help", "Print this help and exit")->group(kInfoGroup);
  app.set_version_flag("--version", std::string(kProgramName) + " " + TERVANE_VERSION_TEXT,
                       "Print the version and exit")
      ->group(kInfoGroup);
  app.add_option("FILE", o.paths, "The save files; - is standard input to standard output")
      ->type_name("")
      ->required();

  std::vector<const char*> argv;
  argv.reserve(args.size());
  for (const std::string& arg : args) argv.push_back(arg.c_str());
#ifdef _WIN32
  // Windows' own way to ask a console program for help.
  if (args.size() == 2 && args[1] == "/?") argv[1] = "--help";
#endif
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
    // Checked here rather than declared to the parser, which would list it under every option.
    if (o.restore &&
        (key->count() + above->count() + set->count() + section->count() + dry_run->count() > 0)) {
      throw CLI::ValidationError("--restore takes no other option but --quiet");
    }
    const auto streams = std::count(o.paths.begin(), o.paths.end(), kStandardStreams);
    if (streams > 0 && o.restore) {
      throw CLI::ValidationError("--restore needs a file: standard input (-) has no backup");
    }
    if (streams > 1) throw CLI::ValidationError("standard input (-) can be read once only");
  } catch (const CLI::RequiredError&) {
    // FILE is the one required argument: a program started without one (double-clicked, say)
    // shows how to call it and touches nothing.
    result.exit_status = kExitUsage;
    result.text = std::string(kProgramName) + ": no save file given\n" + kUsage +
                  "Run with --help for more information.\n";
  } catch (const CLI::CallForHelp&) {
    result.exit_status = kExitSuccess;
    result.text = app.help();
  } catch (const CLI::CallForVersion& version) {
    result.exit_status = kExitSuccess;
    result.text = std::string(version.what()) + "\n";
  } catch (const CLI::ParseError& error) {
    result.exit_status = kExitUsage;
    result.text = UsageError(error.what());
  }
  return result;
}

}  // namespace tervane::cli

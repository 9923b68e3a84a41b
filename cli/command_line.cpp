#include "command_line.h"

#include <CLI/CLI.hpp>

namespace tervane::cli {

namespace {

constexpr char kProgramName[] = "tervane-line-changer-cli";

constexpr char kDescription[] =
    "Rewrites a save file in place: every line whose key, upper-cased, is NAME and whose integer\n"
    "value is above N becomes NAME=TEXT; all other lines are copied unchanged. The former content\n"
    "is kept as the backup beside the file: the same folder and base name, extension .bak.\n"
    "The command is its own confirmation: nothing is asked.\n";

constexpr char kExitStatuses[] =
    "Exit status:\n"
    "  0  success\n"
    "  1  the run failed and the file is unchanged (the file cannot be opened, a step of the\n"
    "     rewrite failed, no backup to restore)\n"
    "  2  a conversion error (the threshold or a matched value is no integer) or a usage error;\n"
    "     the file is unchanged";

#ifdef _WIN32
// The path the window's field starts with.
constexpr char kDefaultPath[] = "C:\\tervane\\save\\tervaneworld.scp";
#endif

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  Options& o = result.options;
  CLI::App app(kDescription, kProgramName);
  // A path such as /k on Windows is a path, not an option.
  app.allow_windows_style_options(false);
  app.footer(kExitStatuses);
  app.set_version_flag("--version", std::string(kProgramName) + " " + TERVANE_VERSION_TEXT,
                       "Print the version and exit");
  CLI::Option* const key =
      app.add_option("-k,--key", o.key_name,
                     "The key name: a line matches when its key, upper-cased,\nequals it")
          ->type_name("NAME")
          ->capture_default_str();
  CLI::Option* const above =
      app.add_option("-a,--above", o.threshold,
                     "The threshold: a matching line whose value is greater\nis replaced")
          ->type_name("N")
          ->capture_default_str();
  CLI::Option* const set =
      app.add_option("-s,--set", o.replacement, "The replacement text written after NAME=")
          ->type_name("TEXT")
          ->capture_default_str();
  CLI::Option* const dry_run = app.add_flag(
      "--dry-run", o.dry_run, "Read the file and print what a run would print, writing nothing");
  app.add_flag("--restore", o.restore,
               "Put the backup back: the file and its backup swap\ntheir contents, so a second "
               "--restore undoes the first");
#ifdef _WIN32
  o.path = kDefaultPath;
  app.add_option("FILE", o.path, "The save file")->type_name("")->capture_default_str();
#else
  app.add_option("FILE", o.path, "The save file")->type_name("")->required();
#endif

  std::vector<const char*> argv;
  argv.reserve(args.size());
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
    // Checked here rather than declared to the parser, which would list it under every option.
    if (o.restore && (key->count() + above->count() + set->count() + dry_run->count() > 0)) {
      throw CLI::ValidationError("--restore takes no other option");
    }
  } catch (const CLI::CallForHelp&) {
    result.exit_status = kExitSuccess;
    result.text = app.help();
  } catch (const CLI::CallForVersion& version) {
    result.exit_status = kExitSuccess;
    result.text = std::string(version.what()) + "\n";
  } catch (const CLI::ParseError& error) {
    result.exit_status = kExitUsage;
    result.text = std::string(kProgramName) + ": " + error.what() +
                  "\nRun with --help for more information.\n";
  }
  return result;
}

}  // namespace tervane::cli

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
    "Refused before anything is written, file and backup left as they are (status 1): a file\n"
    "that begins with a UTF-16 or UTF-32 byte-order mark, or is UTF-16 without one (told by its\n"
    "first line break), as the rewrite works on single-byte text and would cut every line break\n"
    "in two (UTF-8 is rewritten, its mark kept); a file whose first line break is a lone CR (CR\n"
    "but no LF after it), whose lines the rewrite would join into one; on Linux,\n"
    "a file whose owner and group the new file could not be given (another user's save in a\n"
    "shared folder), as the save is never handed to whoever runs this.\n"
    "A file with other names (hard links) is rewritten at the name given only; the other names\n"
    "keep the former content, and a warning on standard error says how many there are.\n"
    "Refused as usage errors (status 2), before the file is opened: a threshold that is no\n"
    "integer; a key name or replacement holding a line break (CR or LF), which would add lines\n"
    "to the save; a key name holding \"=\" after its first character, which matches no line.\n"
    "A preview (--dry-run) also checks, writing nothing, that the folder is writable, the disk\n"
    "has room for the new file, the old backup can be replaced and the owner kept, and fails as\n"
    "the run would. It cannot foresee a disk that fails while writing, or another program that\n"
    "takes the file or its backup between the preview and the run.\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  the run failed and the file is unchanged (the file cannot be opened, a step of the\n"
    "     rewrite failed, no backup to restore)\n"
    "  2  a usage error, or a matched value that is no integer; the file is unchanged";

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
      "--dry-run", o.dry_run,
      "Read the file, check what a run needs and print what it\nwould print, writing nothing");
  app.add_flag("--restore", o.restore,
               "Put the backup back: the file and its backup swap\ntheir contents, so a second "
               "--restore undoes the first");
#ifdef _WIN32
  // The path the window's field starts with.
  o.path = kDefaultSavePath;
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

#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string_view>

#include "cli_texts.h"
#include "options.h"

namespace tervane::cli {

namespace {

std::string UsageError(std::string_view what) {
  return std::string(kProgramName) + ": " + std::string(what) + "\n" + Tr(kMoreInformation) + "\n";
}

// FILE takes every argument that is no option, so what the parser could not place is an unknown
// option: the first of them is named.
std::string UnknownOption(const CLI::App& app) {
  const std::vector<std::string> unknown = app.remaining();
  return UsageError(Tr(kUnknownOption, {unknown.empty() ? std::string() : unknown.front()}));
}

// The help of an option's row, with its default, in the user's language.
std::string HelpOf(const OptionRow& row) {
  std::string help = Tr(row.help.data());
  if (!row.default_value.empty()) help += Tr(kDefaultValue, {row.default_value});
  return help;
}

std::string GroupOf(const OptionRow& row) { return Tr(GroupTitle(row.group).data()); }

// Declares the option of row, which takes a value into value.
template <typename Value>
CLI::Option* AddOption(CLI::App& app, const OptionRow& row, Value& value) {
  return app.add_option(std::string(row.names), value, HelpOf(row))
      ->type_name(std::string(row.argument))
      ->group(GroupOf(row));
}

// Declares the flag of row.
CLI::Option* AddFlag(CLI::App& app, const OptionRow& row, bool& flag) {
  return app.add_flag(std::string(row.names), flag, HelpOf(row))->group(GroupOf(row));
}

// The parser's own words for an option that lacks its value ("--key: 1 required NAME missing")
// or for a flag given one ("Could not convert: --json = x"), in the user's language; any other
// error as the parser words it.
std::string ParserError(const CLI::ParseError& error) {
  const std::string_view what = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    for (const OptionRow& row : kOptions) {
      const std::string_view long_name = row.names.substr(row.names.find("--"));
      if (what.starts_with(std::string(long_name) + ": ") && !row.argument.empty()) {
        return Tr(kValueMissing, {long_name, row.argument});
      }
    }
  }
  constexpr std::string_view kNoConversion = "Could not convert: ";
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr &&
      what.starts_with(kNoConversion)) {
    const std::string_view rest = what.substr(kNoConversion.size());
    const std::size_t equals = rest.find(" = ");
    if (equals != std::string_view::npos) {
      return Tr(kFlagTakesNoValue, {rest.substr(0, equals), rest.substr(equals + 3)});
    }
  }
  return std::string(what);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  Options& o = result.options;
  CLI::App app(Tr(kDescription), kProgramName);
  app.get_formatter()->label("Positionals", Tr(kFileGroup));
  app.get_formatter()->label("REQUIRED", "");
  // An option given twice takes its last value, as GNU tools do, so that a script can append an
  // option to a command line that has it already.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // A path such as /k on Windows is a path, not an option.
  app.allow_windows_style_options(false);
  app.footer(FooterText());
  CLI::Option* const key = AddOption(app, Option("-k,--key"), o.key_name);
  CLI::Option* const above = AddOption(app, Option("-a,--above"), o.threshold);
  CLI::Option* const set = AddOption(app, Option("-s,--set"), o.replacement);
  CLI::Option* const section =
      AddOption(app, Option("--section"), o.sections)->allow_extra_args(false);
  CLI::Option* const dry_run = AddFlag(app, Option("--dry-run"), o.dry_run);
  CLI::Option* const check = AddFlag(app, Option("--check"), o.check);
  CLI::Option* const restore = AddFlag(app, Option("--restore"), o.restore);
  std::string restore_kept;
  CLI::Option* const kept_restore = AddOption(app, Option("--restore-kept"), restore_kept);
  CLI::Option* const list_kept = AddFlag(app, Option("--kept"), o.list_kept);
  CLI::Option* const force = AddFlag(app, Option("--force"), o.force);
  AddFlag(app, Option("-q,--quiet"), o.quiet);
  AddFlag(app, Option("--json"), o.json);
  constexpr const OptionRow& help = Option("-h,--help");
  app.set_help_flag(std::string(help.names), HelpOf(help))->group(GroupOf(help));
  constexpr const OptionRow& version_row = Option("--version");
  app.set_version_flag(std::string(version_row.names),
                       std::string(kProgramName) + " " + TERVANE_VERSION_TEXT, HelpOf(version_row))
      ->group(GroupOf(version_row));
  app.add_option("FILE", o.paths, Tr(kFileHelp))
      ->type_name("")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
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
    if (kept_restore->count() > 0) o.restore_kept = restore_kept;
    const bool settings_given = key->count() + above->count() + set->count() + section->count() +
                                    dry_run->count() + check->count() >
                                0;
    if (restore->count() + kept_restore->count() + list_kept->count() > 1) {
      throw CLI::ValidationError(Tr(kOneWayBack));
    }
    if (o.restore && settings_given) throw CLI::ValidationError(Tr(kRestoreTakesNoOption));
    if ((o.restore_kept && settings_given) ||
        (o.list_kept && (settings_given || o.force || o.json))) {
      throw CLI::ValidationError(Tr(kKeptTakesNoOption));
    }
    if (!o.restore && !o.restore_kept && force->count() > 0) {
      throw CLI::ValidationError(Tr(kForceWithoutRestore));
    }
    const auto streams = std::count(o.paths.begin(), o.paths.end(), kStandardStreams);
    if (streams > 0 && (o.restore || o.restore_kept || o.list_kept)) {
      throw CLI::ValidationError(Tr(kRestoreNeedsAFile));
    }
    if (streams > 1) throw CLI::ValidationError(Tr(kStandardInputOnce));
    if (streams > 0 && o.json) throw CLI::ValidationError(Tr(kJsonNeedsOutput));
    if (streams > 0 && o.check) throw CLI::ValidationError(Tr(kCheckNeedsAFile));
    if (o.check) o.dry_run = true;
  } catch (const CLI::RequiredError&) {
    // FILE is the one required argument: a program started without one (double-clicked, say)
    // shows how to call it and touches nothing. The parser looks for a missing FILE before it
    // looks at what it could not place, so "--bogus" alone comes here too: it is named.
    result.exit_status = kExitUsage;
    result.text = app.remaining().empty() ? std::string(kProgramName) + ": " + Tr(kNoSaveFile) +
                                                "\n" + kUsage + Tr(kMoreInformation) + "\n"
                                          : UnknownOption(app);
  } catch (const CLI::ExtrasError&) {
    result.exit_status = kExitUsage;
    result.text = UnknownOption(app);
  } catch (const CLI::CallForHelp&) {
    result.exit_status = kExitSuccess;
    result.text = app.help();
  } catch (const CLI::CallForVersion& version) {
    result.exit_status = kExitSuccess;
    result.text = std::string(version.what()) + "\n";
  } catch (const CLI::ParseError& error) {
    result.exit_status = kExitUsage;
    result.text = UsageError(ParserError(error));
  }
  return result;
}

}  // namespace tervane::cli

// Every text the command-line program shows a person, in one place for a translator and a
// reviewer: its help, its usage errors, its warnings and its closing lines. A run's log lines and
// messages are the engine's (engine/text/run_texts.h), in the window's language. The help and the
// messages are shown in the user's language (language.h), from the English here and in options.h
// and the Russian catalogue, po/ru.po; the manual page stays English. UTF-8. Tests pin these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "language.h"
#include "options.h"

namespace tervane::cli {

// The program's name, as its help, its version and every error line begin.
inline constexpr char kProgramName[] = "tervane-line-changer-cli";

// The help: usage, description, option groups and texts (options.h), footer. The synopsis is the
// command's syntax and stays as it is; every sentence is marked with N_ and shown in the user's
// language, as the messages are.
inline constexpr char kUsage[] = "Usage: tervane-line-changer-cli [OPTIONS] FILE...\n";
inline constexpr char kDescription[] = N_(
    "Rewrites save files in place: every line whose key, upper-cased, is NAME and whose integer\n"
    "value is above N becomes NAME=TEXT; every other line keeps its text. Every line is written\n"
    "with CR LF, as the game writes it, so a save with LF line ends is rewritten (with a backup)\n"
    "even where no line matches. The former content of each file is kept as its backup: the\n"
    "same folder and base name, extension .bak.\n"
    "The command is its own confirmation: nothing is asked. FILE - reads standard input and\n"
    "writes the rewritten text to standard output, with no backup.\n");
// The title of FILE in the help. The parser's other words there stay: the synopsis's "Usage" and
// "OPTIONS" as kUsage has them; its "REQUIRED" after FILE is left out, as the synopsis says so.
inline constexpr char kFileGroup[] = N_("Files");
inline constexpr char kFileHelp[] = N_("The save files; - is standard input to standard output");
// After an option's help. {1}: the value without the option.
inline constexpr char kDefaultValue[] = N_(" [default: {1}]");
// The help's last part. On Windows its examples take Windows paths (the program expands a FILE's
// wildcards itself there, as cmd leaves them), and it points to the read-me beside the program, as
// Windows has no manual pages.
#ifdef _WIN32
inline constexpr char kSaves[] = "saves\\";
inline constexpr char kSaysMore[] = N_("README.txt beside the program says more.");
inline constexpr char kLanguageNote[] =
    N_("Messages are in Russian where Windows' display language is Russian, in English "
       "elsewhere.\n");
#else
inline constexpr char kSaves[] = "saves/";
inline constexpr char kSaysMore[] = N_("The manual page (man tervane-line-changer-cli) says more.");
inline constexpr char kLanguageNote[] =
    N_("Messages are in Russian on a Russian locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), in\n"
       "English elsewhere.\n");
#endif
inline constexpr char kFooterRuns[] = N_(
    "Each FILE gets a run of its own, in the order given: its log, then its count; after several\n"
    "files, the total over all. A failed run prints no count and does not stop the others.\n"
    "Key and section names are compared with the file's names upper-cased, so type them in\n"
    "capitals: a name holding a small letter a-z is a usage error.\n"
    "Where another file shares the backup (world.cfg beside world.scp: both keep world.bak),\n"
    "--restore refuses, as the backup may hold the other file's content; --force restores\n"
    "anyway. Where a run replaces a backup, that backup is kept in the folder \"NAME backups\"\n"
    "beside the file (its first copy, the original, and the newest 5); --restore where the\n"
    "file is gone copies the backup to its name.\n");
inline constexpr char kExitStatusTitle[] =
    N_("Exit status (with several files, the worst of them, a failure's before 3):\n");
// {1}: the folder of the examples' saves, "saves/".
inline constexpr char kExamples[] =
    N_("Examples:\n"
       "  tervane-line-changer-cli --dry-run {1}*.scp\n"
       "      show what a run would change in every save, writing nothing\n"
       "  tervane-line-changer-cli -k GOLD -a 0 -s 999 --section \"WORLD 2\" {1}*.scp\n"
       "      set every GOLD above 0 to 999, under the head [WORLD 2] only, in every save\n"
       "  tervane-line-changer-cli --restore {1}world.scp\n"
       "      undo the last run on world.scp\n"
       "  tervane-line-changer-cli --kept {1}world.scp\n"
       "  tervane-line-changer-cli --restore-kept 1 {1}world.scp\n"
       "      list the backups that runs replaced, and put back the first: the original\n"
       "  tervane-line-changer-cli -q -k GOLD -a 0 -s 999 - < a.scp > b.scp\n"
       "      rewrite a.scp into b.scp, silently\n");
// The exit statuses as the help lists them, one a line: "  0  success".
inline std::string ExitStatusLines() {
  std::string lines;
  for (const ExitStatusRow& row : kExitStatuses) {
    lines += "  " + std::to_string(row.status) + "  " + Tr(row.meaning.data()) + "\n";
  }
  return lines;
}
inline std::string FooterText() {
  return Tr(kFooterRuns) + "\n" + Tr(kExitStatusTitle) + ExitStatusLines() + "\n" +
         Tr(kLanguageNote) + "\n" + Tr(kExamples, {kSaves}) + "\n" + Tr(kSaysMore);
}

// The texts from here on are messages, marked with N_ for the catalogue and shown through Tr
// (language.h), in the user's language; "{1}", "{2}"... stand for the words Tr puts in.

// Usage errors about the command line as a whole; each is followed by kMoreInformation.
inline constexpr char kMoreInformation[] = N_("Run with --help for more information.");
inline constexpr char kNoSaveFile[] = N_("no save file given");
inline constexpr char kUnknownOption[] = N_("unknown option {1}");
inline constexpr char kRestoreTakesNoOption[] =
    N_("--restore takes no other option but --quiet, --json and --force");
inline constexpr char kKeptTakesNoOption[] =
    N_("--restore-kept takes no other option but --quiet, --json and --force, --kept none but "
       "--quiet");
inline constexpr char kOneWayBack[] = N_("--restore, --restore-kept and --kept go one at a time");
inline constexpr char kForceWithoutRestore[] =
    N_("--force goes with --restore or --restore-kept only");
inline constexpr char kRestoreNeedsAFile[] =
    N_("--restore, --restore-kept and --kept need a file: standard input (-) has no backup");
inline constexpr char kStandardInputOnce[] = N_("standard input (-) can be read once only");
inline constexpr char kJsonNeedsOutput[] =
    N_("--json needs standard output, which carries the rewritten text of standard input (-)");
// {1}: the option, {2}: its value's name ("NAME").
inline constexpr char kValueMissing[] = N_("{1} needs a value: {1} {2}");
// {1}: the option, {2}: the value given to it.
inline constexpr char kFlagTakesNoValue[] = N_("{1} takes no value, but was given \"{2}\"");
inline constexpr char kCheckNeedsAFile[] =
    N_("--check needs a file: standard input (-) is rewritten to standard output in any case");

// Usage errors about one option's text.
inline constexpr char kKeyEmpty[] =
    N_("an empty key name would match no line: a key has a first character");
inline constexpr char kKeyLineBreak[] = N_("a key name cannot hold a line break (CR or LF)");
inline constexpr char kSetLineBreak[] =
    N_("the replacement cannot hold a line break (CR or LF): it would add lines to the save");
inline constexpr char kSectionLineBreak[] =
    N_("a section name cannot hold a line break (CR or LF)");
// {1}: the name as typed, {2}: in capitals.
inline constexpr char kKeySmallLetters[] =
    N_("keys are compared in capitals, so \"{1}\" would match no line; type \"{2}\"");
inline constexpr char kSectionSmallLetters[] =
    N_("section names are compared in capitals, so \"{1}\" would match no head; type \"{2}\"");
// {1}: the key as typed.
inline constexpr char kKeyWithEquals[] =
    N_("a key ends at its first \"=\" after its first character, so \"{1}\" would match no line");
// {1}: the value, {2}: the option's short form, {3}: the probable command ("-s 5").
inline constexpr char kLeadingEqualsShort[] = N_(
    "the value \"{1}\" begins with \"=\" (after {2} an \"=\" is part of the value); did you mean "
    "{3}?");
// The same for an option that has no short form: {1}: the value, {2}: the probable command.
inline constexpr char kLeadingEquals[] =
    N_("the value \"{1}\" begins with \"=\"; did you mean {2}?");
// A run that stopped at a line it would have to hold whole. {1}: the line's number, {2}: the
// longest line held, in bytes.
inline constexpr char kLineTooLong[] =
    N_("line {1} is longer than {2} bytes, the most a run holds whole: a key name that begins "
       "with \"[\" is matched by a line's last byte too");
// {1}: " 0xC3...", the bytes.
inline constexpr char kByteNotUtf8[] = N_("the byte{1} is not UTF-8");
inline constexpr char kBytesNotUtf8[] = N_("the bytes{1} are not UTF-8");
// {1}: the character, {2}: its code point (U+00E4), {3}: the code page's number.
inline constexpr char kNoByteInCodePage[] =
    N_("the character \"{1}\" ({2}) has no byte in the data file's code page ({3})");

// A restore refused, as the backup is another file's too: {1}: the backup, {2}: the other files'
// names, comma-separated.
inline constexpr char kSharedBackupRefusal[] =
    N_("{1} is also the backup of {2}, so it may hold that content: nothing was restored. To "
       "restore from it anyway, add --force");

// A FILE with wildcards (Windows) that names no file.
inline constexpr char kNoFileMatches[] = N_("no file matches the pattern");

// Warnings about one file, before its run. {1}: how many other names the file has.
inline constexpr char kOtherNamesWarning[] =
    N_("warning: other names of the file (hard links): {1}; they keep the former content, and "
       "only this name gets the new one");
// {1}: the section's name.
inline constexpr char kSectionNotFoundWarning[] =
    N_("warning: no section head [{1}] in the file; nothing was changed there");

// The closing lines: after each file the engine's kTotalCaption and its count, after several
// files this caption and the total over all.
inline constexpr char kGrandTotalCaption[] = N_("Total changed in all files:");

// A run stopped from outside (Ctrl+C, a signal, a lost output): this, then the engine's
// kLeftUnchanged.
inline constexpr char kWorkStopped[] = N_("Stopped");
inline constexpr char kStoppedStreams[] =
    N_("stopped; what was written to standard output so far is not the whole text");
// The same stop, for standard input (FILE -) when the call was stopped before its turn.
inline constexpr char kStreamsNotRun[] =
    N_("stopped before standard input was read; nothing was written");

// A run on standard input and output (FILE -): its failures; and a standard output that took
// not all that was written to it.
inline constexpr char kCannotReadStandardInput[] = N_("cannot read standard input");
inline constexpr char kCannotWriteStandardOutput[] = N_("cannot write standard output");
inline constexpr char kStreamIsUtf16[] =
    N_("the text is UTF-16 (told by its byte-order mark or its first line break); only "
       "single-byte text is rewritten");
inline constexpr char kStreamIsUtf32[] =
    N_("the text is UTF-32 (it begins with its byte-order mark); only single-byte text is "
       "rewritten");
inline constexpr char kStreamLoneCr[] =
    N_("the first line ends in a lone CR, which the rewrite would not keep");
// After a refusal: told by the first bytes and a first line that fits in a block (1 MiB), before
// anything is written; told past a longer first line, of which some went out.
inline constexpr char kNothingWritten[] = N_(": nothing was written");
inline constexpr char kPartlyWritten[] =
    N_("; what was written to standard output so far is not the whole text");

// The last line of a program started in a console of its own, which closes with it.
inline constexpr char kPressAnyKey[] = N_("Press any key to close this window.");

}  // namespace tervane::cli

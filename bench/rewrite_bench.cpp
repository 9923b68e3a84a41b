// The rewrite benchmark. It writes a large synthetic save file, then times, each in its own
// process on a fresh copy of it: the floor of any safe rewrite (copying the file and flushing the
// copy: `cat FILE > OUT && sync OUT`), FileExecute as the programs run it (on a save last written
// an hour before, as players have it, and on one written just before, which the run reads once
// more to compare before the swap), FileExecute once more timed by phase (a run of its own), and
// the programs a user would reach for instead (`sed -i.bak`, `perl -pi.bak` and mawk), each doing
// the same rewrite. Before each program the disk is settled (sync, and the page cache dropped
// where this may), so that none pays for another's writes. It prints wall time, throughput,
// ratios and peak memory; checks that the floor's copy and FileExecute's output and backup are
// right; and says whether each peer's output and backup are byte for byte what FileExecute writes.
// Exit status: 0 when every check passed (a missed target or a peer's differing output is printed,
// not failed), 1 when a check failed, 2 on an error.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "child_process.h"
#include "counting_progress.h"
#include "file_system.h"
#include "monotonic_clock.h"
#include "rewrite_run.h"
#include "save_file_generator.h"
#include "timed_file_system.h"

namespace tervane::bench {

namespace {

constexpr char kUsage[] =
    "usage: rewrite_bench [--size-mb N] [--long-line] [--runs N] [--dir FOLDER] [--keep]\n"
    "                     [--cli PROGRAM]\n"
    "  --size-mb N   size of the save file in MB of 10^6 bytes (default 100)\n"
    "  --long-line   a file with two lines of N MB (one matching), a few short lines around\n"
    "  --runs N      measurements of each program; the median is shown (default 3, and 1\n"
    "                with --long-line, where mawk alone takes about half a minute)\n"
    "  --dir FOLDER  where the temporary folder goes (default: the system's temporary folder)\n"
    "  --keep        keep the temporary folder and its files\n"
    "  --cli PROGRAM also time the command-line program, its output to /dev/null\n";

// The child modes: run FileExecute on one file (with the key name given, or TIMER) and report
// their figures on standard output. The first runs it as the programs do, on the system's file
// system, and is what the benchmark times; the second counts and times each phase through a
// wrapper of the file system, in a run of its own, so that the wrapper's cost stays out of the
// first.
constexpr char kEngineChildFlag[] = "--engine-child";
constexpr char kEnginePhasesChildFlag[] = "--engine-phases-child";

// A key name that no line of the generated file has, for the run in which nothing matches. It
// begins as TIMER does, so the lines that begin alike still get their look.
constexpr char kAbsentKey[] = "TIMEOUT";

// The floor: what any rewrite that keeps the file safe must at least do, read it all, write it
// all and flush what it wrote to the disk. The file to copy is the last argument.
constexpr char kFloorScript[] = R"(cat "$1" > "$1.out" && sync "$1.out")";

// The peers' rewrites: the same rule as the run with the key name TIMER, threshold 100 and
// replacement 1. The key is what stands before the first "=" (never empty), upper-cased (ASCII:
// they run with LC_ALL=C); every line ends in CR LF, as in the generated file. Each rewrites the
// file given last in place and keeps its former content as FILE.bak.
//
// sed compares no numbers: it matches the decimal values above 100 as text (leading zeros allowed,
// no sign), which covers every value the generated files hold.
constexpr char kSedRewrite[] =
    R"(s/^[Tt][Ii][Mm][Ee][Rr]=0*(10[1-9]|1[1-9][0-9]|[2-9][0-9]{2}|[1-9][0-9]{3,})\r$/TIMER=1\r/)";
constexpr char kPerlRewrite[] =
    R"($_ = "TIMER=1\r\n" if /^([^=]+)=([^\r\n]*)/ && uc($1) eq "TIMER" && $2 > 100)";
// RS = "\r\n" is the quickest way for awk to drop the CR; it suffices because the generated file
// has CR LF breaks only.
constexpr char kAwkRewrite[] = R"(BEGIN { RS = "\r\n"; ORS = "\r\n" }
{
  eq = index($0, "=")
  if (eq > 1 && toupper(substr($0, 1, eq - 1)) == "TIMER" && substr($0, eq + 1) + 0 > 100)
    print "TIMER=1"
  else
    print
})";
// awk has no in-place mode: the rewrite goes to a new file, which then takes the file's place.
constexpr char kAwkInPlaceScript[] = R"(mawk "$1" "$2" > "$2.new" && mv "$2" "$2.bak" &&
mv "$2.new" "$2")";

// How long before a run a save as players have it was last written: long enough that the run
// trusts its time and size to show a change, where a save written just before is read once more
// before the swap to compare its content.
constexpr std::chrono::hours kWrittenBefore{1};

constexpr double kMb = 1e6;
constexpr double kMiB = 1024.0 * 1024.0;
// The goals: FileExecute against the floor, with the file's matches and with none; the command
// line (its log to /dev/null) against the floor; the peers against FileExecute; peak memory.
constexpr double kFloorRatioTarget = 1.3;
constexpr double kNoMatchRatioTarget = 0.7;
constexpr double kCliRatioTarget = 1.5;
// A section of the generated file for the command line's run limited to one: a few of its heads
// have this name.
constexpr char kSection[] = "OBJECT 1";
constexpr double kAwkRatioTarget = 7;
constexpr double kSedRatioTarget = 7;
constexpr double kMemoryTargetMiB = 8;

struct Options {
  std::uint64_t size_mb = 100;
  bool long_line = false;
  int runs = 0;  // 0: the default for the kind of file
  std::string dir;
  bool keep = false;
  std::string cli;  // the command-line program to time too, or empty
};

// One measured program: its measure from outside and, for FileExecute, its figures from inside.
struct Sample {
  ChildMeasure measure;
  std::map<std::string, std::string> figures;

  std::string Text(const std::string& name) const {
    const auto found = figures.find(name);
    return found == figures.end() ? std::string("(missing)") : found->second;
  }
  double Figure(const std::string& name) const { return std::strtod(Text(name).c_str(), nullptr); }
};

// The median of samples by wall time; sorts them, so that front and back are the extremes.
const Sample& Median(std::vector<Sample>& samples) {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
    return a.measure.wall_seconds < b.measure.wall_seconds;
  });
  return samples[samples.size() / 2];
}

// A program a user would reach for instead of this one: its command, to which the path of the
// file to rewrite is added, and how its output compared with FileExecute's in every round.
struct Peer {
  std::string name;
  std::vector<std::string> command;
  std::vector<Sample> samples;
  std::string difference;  // empty while its output and backup are FileExecute's, byte for byte
};

int RunEngineChild(const std::string& path, const std::string& key_name, bool by_phase) {
  RunSettings settings;
  settings.key_name = key_name;
  CountingProgress progress;
  PhaseTimes times;
  const std::unique_ptr<FileSystem> system = MakeSystemFileSystem();
  TimedFileSystem timed(*system, times);
  FileSystem& file_system = by_phase ? static_cast<FileSystem&>(timed) : *system;
  RunOutcome outcome = RunOutcome::Failed("no outcome", false);
  std::string error;
  const double start = MonotonicSeconds();
  try {
    outcome = FileExecute(path, settings, progress, file_system);
  } catch (const std::exception& e) {
    error = e.what();
  }
  const double run = MonotonicSeconds() - start;
  std::printf("run %.6f\n", run);
  if (by_phase) {
    std::printf("read %.6f\nwrite %.6f\nflush %.6f\nswap %.6f\nother %.6f\n", times.read,
                times.write, times.flush, times.swap, times.other);
    std::printf("bytes_read %" PRIu64 "\nbytes_written %" PRIu64 "\nreads %" PRIu64
                "\nwrites %" PRIu64 "\n",
                times.bytes_read, times.bytes_written, times.reads, times.writes);
  }
  std::printf("found %ld\nchanged %ld\nother_log %ld\ntotal_updates %ld\nlast_total %s\n",
              progress.found_lines(), progress.changed_lines(), progress.other_lines(),
              progress.total_updates(), progress.last_total().c_str());
  const char* const kinds[] = {"done", "failed", "conversion_error"};
  std::printf("outcome %s\nreplacements %" PRId64 "\nmessage %s\nerror %s\n",
              kinds[static_cast<int>(outcome.kind)], outcome.replacements, outcome.text.c_str(),
              error.c_str());
  return 0;
}

std::map<std::string, std::string> ParseFigures(const std::string& output) {
  std::map<std::string, std::string> figures;
  std::size_t begin = 0;
  while (begin < output.size()) {
    std::size_t end = output.find('\n', begin);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(begin, end - begin);
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) figures[line.substr(0, space)] = line.substr(space + 1);
    begin = end + 1;
  }
  return figures;
}

std::string SelfPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw std::runtime_error("cannot find the benchmark's own program: " + error.message());
  }
  return self.string();
}

// Drops the page cache: clean pages only, so it follows a sync. Returns an empty text when it was
// dropped, else why not (it needs root, and a system that lets even root do it).
std::string DropPageCache() {
  std::ofstream control("/proc/sys/vm/drop_caches");
  if (!control) return "cannot open /proc/sys/vm/drop_caches for writing";
  control << "3\n";
  control.flush();
  return control ? std::string() : "writing to /proc/sys/vm/drop_caches failed";
}

// Keeps the checks' outcome and says each failure as it happens.
class Checks {
 public:
  void Expect(bool ok, const std::string& what) {
    if (ok) return;
    failures_.push_back(what);
    std::fprintf(stderr, "CHECK FAILED: %s\n", what.c_str());
  }
  bool ok() const { return failures_.empty(); }
  std::size_t failures() const { return failures_.size(); }

 private:
  std::vector<std::string> failures_;
};

std::string Number(std::uint64_t value) { return std::to_string(value); }

// Empty when the files are equal byte for byte, else where they first differ.
std::string Difference(const std::string& a, const std::string& b) {
  try {
    const std::int64_t difference = FirstDifference(a, b);
    return difference < 0 ? std::string()
                          : "first difference at byte " + std::to_string(difference);
  } catch (const std::exception& e) {
    return e.what();
  }
}

void ExpectSameFile(Checks& checks, const std::string& a, const std::string& b,
                    const std::string& what) {
  const std::string difference = Difference(a, b);
  checks.Expect(difference.empty(), what + " (" + difference + ")");
}

// Only the files that belong there are left in the folder: no temporary or stray file.
void ExpectOnlyFiles(Checks& checks, const std::string& folder, std::vector<std::string> names) {
  std::vector<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    present.push_back(entry.path().filename().string());
  }
  std::sort(present.begin(), present.end());
  std::sort(names.begin(), names.end());
  std::string listed;
  for (const std::string& name : present) listed += " " + name;
  checks.Expect(present == names,
                "the folder holds exactly the expected files; it holds:" + listed);
}

class Bench {
 public:
  Bench(const Options& options, const std::string& folder);

  void Prepare();
  void MeasureRound();
  void Print();
  const Checks& checks() const { return checks_; }

 private:
  // When the save was last written, as the run sees it.
  enum class Written { kLongBefore, kJustBefore };

  // Settles the disk, so that no earlier program's writes are still on their way to it, and makes
  // a fresh copy of the original at path, flushed too, in the page cache, its time set to when
  // written says. Then runs command with path added, its standard output to stdout_path (captured
  // when empty).
  Sample TimeOnFreshCopy(std::vector<std::string> command, const std::string& path,
                         const std::string& stdout_path, Written written = Written::kLongBefore);
  void MeasureFloor();
  void MeasureEngine(Written written, std::vector<Sample>& samples);
  void MeasureEngineWithoutMatch();
  void MeasureEngineKeeping();
  void MeasureEnginePhases(const std::string& key_name, std::vector<Sample>& samples);
  void MeasureCli();
  void MeasureCliSection();
  void MeasurePeer(Peer& peer);
  void PrintRow(const std::string& name, const Sample& sample) const;
  void PrintEngineInside(const std::string& name, const Sample& engine) const;

  const Options& options_;
  const std::string folder_;
  const std::string original_;
  const std::string expected_;  // what a correct rewrite of the original gives
  std::string self_;
  GeneratedFile file_;
  long floor_kib_ = 0;
  std::string cache_not_dropped_;  // why the page cache was not dropped, or empty
  Checks checks_;
  std::vector<Sample> floor_, engine_, just_written_, no_match_, keeping_, cli_, cli_section_;
  std::vector<Sample> phases_, no_match_phases_;  // the runs timed by phase
  std::vector<Peer> peers_;
};

Bench::Bench(const Options& options, const std::string& folder)
    : options_(options),
      folder_(folder),
      original_(folder + "/original.scp"),
      expected_(folder + "/expected.out") {
  peers_.push_back({"sed -i.bak", {"sed", "-i.bak", "-E", kSedRewrite}, {}, {}});
  peers_.push_back({"perl -pi.bak", {"perl", "-pi.bak", "-e", kPerlRewrite}, {}, {}});
  peers_.push_back({"mawk", {"sh", "-c", kAwkInPlaceScript, "sh", kAwkRewrite}, {}, {}});
}

void Bench::Prepare() {
  self_ = SelfPath();
  const std::uint64_t size = options_.size_mb * static_cast<std::uint64_t>(kMb);
  std::printf("Writing the save file (%s, %" PRIu64 " MB) in %s ...\n",
              options_.long_line ? "one long line" : "mixed lines", options_.size_mb,
              folder_.c_str());
  std::fflush(stdout);
  file_ = options_.long_line ? WriteLongLineSaveFile(original_, expected_, size)
                             : WriteMixedSaveFile(original_, expected_, size);
  ::sync();
  cache_not_dropped_ = DropPageCache();
  // Every forked child starts with the parent's resident memory as its peak; a child that does
  // nothing shows that floor.
  floor_kib_ = RunChild({"true"}, "/dev/null").max_rss_kib;
}

Sample Bench::TimeOnFreshCopy(std::vector<std::string> command, const std::string& path,
                              const std::string& stdout_path, Written written) {
  ::sync();
  if (cache_not_dropped_.empty()) cache_not_dropped_ = DropPageCache();
  CopyFile(original_, path);
  ::sync();
  // Set after the flush: the copy and its flush may outlast the seconds for which a run takes a
  // write for recent.
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(path,
                                   written == Written::kLongBefore ? now - kWrittenBefore : now);
  command.push_back(path);
  return Sample{RunChild(command, stdout_path), {}};
}

void Bench::MeasureFloor() {
  const std::string input = folder_ + "/floor.scp";
  const std::string output = input + ".out";
  Sample sample = TimeOnFreshCopy({"sh", "-c", kFloorScript, "sh"}, input, "/dev/null");
  checks_.Expect(sample.measure.exit_code == 0, "cat and sync exit with 0");
  ExpectSameFile(checks_, output, original_, "cat copies the file");
  std::filesystem::remove(input);
  std::filesystem::remove(output);
  floor_.push_back(sample);
}

void Bench::MeasurePeer(Peer& peer) {
  const std::string input = folder_ + "/peer.scp";
  const std::string backup = input + ".bak";
  Sample sample = TimeOnFreshCopy(peer.command, input, "/dev/null");
  checks_.Expect(sample.measure.exit_code == 0, peer.name + " exits with 0 (is it installed?): " +
                                                    std::to_string(sample.measure.exit_code));
  if (peer.difference.empty()) {
    const std::string output = Difference(input, expected_);
    const std::string kept = Difference(backup, original_);
    if (!output.empty()) peer.difference = "its output differs: " + output;
    if (!kept.empty()) peer.difference = "its backup differs from the original: " + kept;
  }
  std::filesystem::remove(input);
  std::filesystem::remove(backup);
  peer.samples.push_back(sample);
}

// FileExecute on the save, written long before the run as players have it, or just before it, when
// the run reads it once more before the swap to compare.
void Bench::MeasureEngine(Written written, std::vector<Sample>& samples) {
  const std::string input = folder_ + "/save.scp";
  const std::string backup = folder_ + "/save.bak";
  Sample sample = TimeOnFreshCopy({self_, kEngineChildFlag}, input, "", written);
  sample.figures = ParseFigures(sample.measure.output);
  auto text = [&sample](const std::string& name) { return sample.Text(name); };
  checks_.Expect(sample.measure.exit_code == 0, "the FileExecute child exits with 0");
  checks_.Expect(text("error").empty(), "FileExecute throws nothing; it threw: " + text("error"));
  checks_.Expect(text("outcome") == "done" && text("message").empty(),
                 "FileExecute ends done; it ended " + text("outcome") + ": " + text("message"));
  checks_.Expect(text("other_log") == "2",
                 "two log lines besides the found and changed ones: " + text("other_log"));
  checks_.Expect(
      text("found") == Number(file_.timer_lines),
      "one found line per TIMER line: " + text("found") + " of " + Number(file_.timer_lines));
  checks_.Expect(text("changed") == Number(file_.timer_changes) &&
                     text("total_updates") == Number(file_.timer_changes) &&
                     text("replacements") == Number(file_.timer_changes),
                 "one change per TIMER value above 100: " + text("changed") + " of " +
                     Number(file_.timer_changes));
  checks_.Expect(file_.timer_changes == 0 || text("last_total") == Number(file_.timer_changes),
                 "the counter ends at the number of changes");
  ExpectSameFile(checks_, input, expected_, "the rewritten file equals the expected rewrite");
  ExpectSameFile(checks_, backup, original_, "the backup holds the original file");
  ExpectOnlyFiles(checks_, folder_, {"original.scp", "expected.out", "save.scp", "save.bak"});
  std::filesystem::remove(input);
  std::filesystem::remove(backup);
  samples.push_back(sample);
}

// With a key name that no line has, FileExecute would write the file back as it was (its lines all
// end in CR LF), so it only reads it, writes nothing and logs nothing but its two lines.
void Bench::MeasureEngineWithoutMatch() {
  const std::string input = folder_ + "/save.scp";
  const std::string backup = folder_ + "/save.bak";
  Sample sample = TimeOnFreshCopy({self_, kEngineChildFlag, kAbsentKey}, input, "");
  sample.figures = ParseFigures(sample.measure.output);
  auto text = [&sample](const std::string& name) { return sample.Text(name); };
  checks_.Expect(sample.measure.exit_code == 0 && text("error").empty() &&
                     text("outcome") == "done" && text("found") == "0" && text("other_log") == "2",
                 "FileExecute without a match runs through and logs two lines: found " +
                     text("found") + ", error " + text("error"));
  ExpectSameFile(checks_, input, original_, "the file without a match stays as it was");
  checks_.Expect(!std::filesystem::exists(backup), "a run without a change makes no backup");
  std::filesystem::remove(input);
  std::filesystem::remove(backup);
  no_match_.push_back(sample);
}

// FileExecute where an old backup stands, as large as the save: the run replaces it and keeps it
// among the kept copies, by a rename (a copy would take as long as the floor's copy).
void Bench::MeasureEngineKeeping() {
  const std::string input = folder_ + "/save.scp";
  const std::string backup = folder_ + "/save.bak";
  const std::string kept_folder = folder_ + "/save backups";
  CopyFile(original_, backup);
  Sample sample = TimeOnFreshCopy({self_, kEngineChildFlag}, input, "");
  sample.figures = ParseFigures(sample.measure.output);
  auto text = [&sample](const std::string& name) { return sample.Text(name); };
  checks_.Expect(
      sample.measure.exit_code == 0 && text("error").empty() && text("outcome") == "done",
      "FileExecute keeping the old backup ends done; it ended " + text("outcome") + ": " +
          text("message") + text("error"));
  std::vector<std::filesystem::path> kept;
  if (std::filesystem::is_directory(kept_folder)) {
    for (const auto& entry : std::filesystem::directory_iterator(kept_folder)) {
      kept.push_back(entry.path());
    }
  }
  checks_.Expect(kept.size() == 1, "the old backup is kept, as one copy");
  if (kept.size() == 1) ExpectSameFile(checks_, kept[0].string(), original_, "the kept copy");
  ExpectSameFile(checks_, backup, original_, "the new backup holds the original file");
  std::filesystem::remove(input);
  std::filesystem::remove(backup);
  std::filesystem::remove_all(kept_folder);
  keeping_.push_back(sample);
}

// FileExecute once more, through the wrapper that times each phase: where its time goes.
void Bench::MeasureEnginePhases(const std::string& key_name, std::vector<Sample>& samples) {
  const std::string input = folder_ + "/save.scp";
  const std::string backup = folder_ + "/save.bak";
  Sample sample = TimeOnFreshCopy({self_, kEnginePhasesChildFlag, key_name}, input, "");
  sample.figures = ParseFigures(sample.measure.output);
  auto text = [&sample](const std::string& name) { return sample.Text(name); };
  checks_.Expect(
      sample.measure.exit_code == 0 && text("error").empty() && text("outcome") == "done",
      "FileExecute timed by phase ends done; it ended " + text("outcome") + ": " + text("message") +
          text("error"));
  // At least once: a run that changes nothing reads the file a second time to compare.
  const std::string read = text("bytes_read");
  checks_.Expect(!read.empty() && std::stoull(read) >= file_.bytes,
                 "the run reads the whole file: " + read + " of " + Number(file_.bytes) + " bytes");
  std::filesystem::remove(input);
  std::filesystem::remove(backup);
  samples.push_back(sample);
}

// The command-line program does the engine's run and prints each log line, here to /dev/null.
void Bench::MeasureCli() {
  const std::string input = folder_ + "/cli.scp";
  const std::string backup = folder_ + "/cli.bak";
  Sample sample = TimeOnFreshCopy({options_.cli}, input, "/dev/null");
  checks_.Expect(sample.measure.exit_code == 0, "the command-line program exits with 0: " +
                                                    std::to_string(sample.measure.exit_code));
  ExpectSameFile(checks_, input, expected_,
                 "the command line's output equals the expected rewrite");
  ExpectSameFile(checks_, backup, original_, "the command line's backup holds the original");
  std::filesystem::remove(input);
  std::filesystem::remove(backup);
  cli_.push_back(sample);
}

// The command line limited to one section: the pass then also looks at every section head. The
// section's name is that of a few heads of the generated file; its figure is set beside the whole
// file's.
void Bench::MeasureCliSection() {
  const std::string input = folder_ + "/cli.scp";
  Sample sample = TimeOnFreshCopy({options_.cli, "--section", kSection}, input, "/dev/null");
  checks_.Expect(sample.measure.exit_code == 0,
                 "the command-line program with --section exits with 0: " +
                     std::to_string(sample.measure.exit_code));
  std::filesystem::remove(input);
  std::filesystem::remove(folder_ + "/cli.bak");
  cli_section_.push_back(sample);
}

void Bench::MeasureRound() {
  MeasureFloor();
  MeasureEngine(Written::kLongBefore, engine_);
  MeasureEngine(Written::kJustBefore, just_written_);
  MeasureEngineWithoutMatch();
  MeasureEngineKeeping();
  MeasureEnginePhases(std::string(kDefaultKeyName), phases_);
  MeasureEnginePhases(kAbsentKey, no_match_phases_);
  if (!options_.cli.empty()) {
    MeasureCli();
    MeasureCliSection();
  }
  for (Peer& peer : peers_) MeasurePeer(peer);
}

void Bench::PrintRow(const std::string& name, const Sample& sample) const {
  const ChildMeasure& m = sample.measure;
  std::printf("  %-28s %8.3f s %9.1f %9.3f s %9.1f MiB\n", name.c_str(), m.wall_seconds,
              static_cast<double>(file_.bytes) / kMb / m.wall_seconds,
              m.user_seconds + m.system_seconds, static_cast<double>(m.max_rss_kib) / 1024);
}

void Bench::PrintEngineInside(const std::string& name, const Sample& engine) const {
  const double run = engine.Figure("run");
  const double read = engine.Figure("read");
  const double write = engine.Figure("write");
  const double flush = engine.Figure("flush");
  const double swap = engine.Figure("swap");
  const double other = engine.Figure("other");
  const double lines = run - read - write - flush - swap - other;
  std::printf("Inside %s (%.3f s; process start and exit take the rest of its wall time):\n",
              name.c_str(), run);
  std::printf(
      "  reading %.3f s (%s calls), line work and window %.3f s, writing %.3f s (%s calls),\n"
      "  flush to stable storage %.3f s (%.0f%% of the run), swap %.3f s, other %.3f s\n\n",
      read, engine.Text("reads").c_str(), lines, write, engine.Text("writes").c_str(), flush,
      run > 0 ? 100 * flush / run : 0, swap, other);
}

void Bench::Print() {
  const Sample& floor = Median(floor_);
  const Sample& engine = Median(engine_);

  std::printf("\nSave file: %" PRIu64 " bytes (%.1f MB), %" PRIu64 " lines, longest %" PRIu64
              " bytes; %" PRIu64 " TIMER lines, %" PRIu64 " above 100; CR LF\n",
              file_.bytes, static_cast<double>(file_.bytes) / kMb, file_.lines, file_.longest_line,
              file_.timer_lines, file_.timer_changes);
  std::printf(
      "Each program in its own process on a fresh copy in the page cache, its time set an hour\n"
      "back as a save that players have is (\"written just before\": set to the run's start);\n"
      "median of %d run(s).\n",
      options_.runs);
  if (cache_not_dropped_.empty()) {
    std::printf("Before each program: sync, and the page cache dropped.\n\n");
  } else {
    std::printf("Before each program: sync; the page cache was not dropped (%s).\n\n",
                cache_not_dropped_.c_str());
  }
  std::printf("  %-28s %10s %9s %11s %13s\n", "", "wall", "MB/s", "user+sys", "peak RSS");
  PrintRow("cat FILE > OUT && sync OUT", floor);
  PrintRow("FileExecute", engine);
  PrintRow("  the same, just written", Median(just_written_));
  PrintRow("FileExecute, nothing to change", Median(no_match_));
  PrintRow("FileExecute, keeping a backup", Median(keeping_));
  if (!cli_.empty()) PrintRow("command line > /dev/null", Median(cli_));
  if (!cli_section_.empty()) PrintRow("  the same, --section", Median(cli_section_));
  PrintRow("FileExecute timed by phase", Median(phases_));
  PrintRow("  the same, nothing to change", Median(no_match_phases_));
  for (Peer& peer : peers_) PrintRow(peer.name, Median(peer.samples));
  // Median() sorted each list by wall time.
  auto range = [](const char* name, const std::vector<Sample>& samples) {
    std::printf("  wall time range of %-12s %.3f..%.3f s\n", name,
                samples.front().measure.wall_seconds, samples.back().measure.wall_seconds);
  };
  range("the floor", floor_);
  range("FileExecute", engine_);
  range("just written", just_written_);
  range("no match", no_match_);
  range("keeping", keeping_);
  if (!cli_.empty()) range("command line", cli_);
  for (const Peer& peer : peers_) range(peer.name.c_str(), peer.samples);
  std::printf("  (a child that does nothing peaks at %.1f MiB: what every child inherits)\n\n",
              static_cast<double>(floor_kib_) / 1024);

  std::printf(
      "The runs timed by phase are runs of their own, through a wrapper of the file system that\n"
      "times every call; the figures above without it are those of the programs.\n");
  PrintEngineInside("FileExecute timed by phase", Median(phases_));
  PrintEngineInside("the same with nothing to change", Median(no_match_phases_));
  std::printf(
      "Keeping the replaced backup (as large as the save) costs %+.3f s of wall time beside\n"
      "FileExecute with no backup to replace: it is moved into the kept copies, not copied.\n\n",
      Median(keeping_).measure.wall_seconds - engine.measure.wall_seconds);

  const double wall = engine.measure.wall_seconds;
  const double floor_ratio = wall / floor.measure.wall_seconds;
  auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
  std::printf("Ratios of median wall times%s:\n",
              options_.long_line ? " (targets set for files of ordinary lines; here for "
                                   "information)"
                                 : "");
  std::printf("  %-28s %6.2fx  (at most %.1fx: %s)\n", "FileExecute / floor", floor_ratio,
              kFloorRatioTarget, verdict(floor_ratio <= kFloorRatioTarget));
  // A save written within the last seconds is read once more before the swap: a case of its own,
  // shown beside the goal.
  std::printf("  %-28s %6.2fx\n", "  just written / floor",
              Median(just_written_).measure.wall_seconds / floor.measure.wall_seconds);
  const double no_match_ratio = Median(no_match_).measure.wall_seconds / floor.measure.wall_seconds;
  std::printf("  %-28s %6.2fx  (at most %.1fx: %s)\n", "nothing to change / floor", no_match_ratio,
              kNoMatchRatioTarget, verdict(no_match_ratio <= kNoMatchRatioTarget));
  if (!cli_.empty()) {
    const double cli_ratio = Median(cli_).measure.wall_seconds / floor.measure.wall_seconds;
    std::printf("  %-28s %6.2fx  (at most %.1fx: %s)\n", "command line / floor", cli_ratio,
                kCliRatioTarget, verdict(cli_ratio <= kCliRatioTarget));
    const double section_ratio =
        Median(cli_section_).measure.wall_seconds / Median(cli_).measure.wall_seconds;
    std::printf("  %-28s %6.2fx  (at most 1.0x: %s)\n", "--section / command line", section_ratio,
                verdict(section_ratio <= 1.0));
  }
  for (Peer& peer : peers_) {
    const double ratio = Median(peer.samples).measure.wall_seconds / wall;
    std::printf("  %-28s %6.2fx", (peer.name + " / FileExecute").c_str(), ratio);
    if (peer.name == "mawk") {
      std::printf("  (at least %.0fx: %s)", kAwkRatioTarget, verdict(ratio >= kAwkRatioTarget));
    } else if (peer.name == "sed -i.bak") {
      std::printf("  (at least %.0fx: %s)", kSedRatioTarget, verdict(ratio >= kSedRatioTarget));
    }
    std::printf("\n");
  }
  std::printf(
      "  (FileExecute and the floor flush what they write to the disk before they end; sed, perl\n"
      "  and mawk do not, so part of their writing is still to come when their time stops.)\n");
  const double peak_mib = static_cast<double>(engine.measure.max_rss_kib) / 1024;
  std::printf("  %-28s %6.1f MiB (under %.0f MiB: %s)", "peak memory of FileExecute", peak_mib,
              kMemoryTargetMiB, verdict(peak_mib < kMemoryTargetMiB));
  if (options_.long_line) {
    // Neither long line is held: the one that does not match is copied as it comes, the matching
    // one has its value read as it comes.
    std::printf(" for two lines of %.1f MiB, one of them matching",
                static_cast<double>(file_.longest_line) / kMiB);
  }
  std::printf("\n");
  if (!cli_.empty()) {
    const double cli_peak_mib = static_cast<double>(Median(cli_).measure.max_rss_kib) / 1024;
    std::printf("  %-28s %6.1f MiB (under %.0f MiB: %s)\n", "peak memory of command line",
                cli_peak_mib, kMemoryTargetMiB, verdict(cli_peak_mib < kMemoryTargetMiB));
  }

  std::printf(
      "\nThe peers' rewrites against FileExecute's (backups named FILE.bak, not FILE's name"
      " with .bak):\n");
  for (const Peer& peer : peers_) {
    std::printf("  %-12s %s\n", peer.name.c_str(),
                peer.difference.empty() ? "output and backup byte for byte those of FileExecute"
                                        : ("NOT byte-exact, " + peer.difference).c_str());
  }
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value\n" + kUsage);
      return argv[++i];
    };
    if (arg == "--size-mb") {
      options.size_mb = std::strtoull(value().c_str(), nullptr, 10);
    } else if (arg == "--long-line") {
      options.long_line = true;
    } else if (arg == "--runs") {
      options.runs = std::atoi(value().c_str());
    } else if (arg == "--dir") {
      options.dir = value();
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "--cli") {
      options.cli = value();
    } else {
      throw std::runtime_error("unknown argument " + arg + "\n" + kUsage);
    }
  }
  if (options.runs == 0) options.runs = options.long_line ? 1 : 3;
  if (options.size_mb == 0 || options.runs < 1) throw std::runtime_error(kUsage);
  return options;
}

int Main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && (std::strcmp(argv[1], kEngineChildFlag) == 0 ||
                                   std::strcmp(argv[1], kEnginePhasesChildFlag) == 0)) {
    const bool by_phase = std::strcmp(argv[1], kEnginePhasesChildFlag) == 0;
    return argc == 4 ? RunEngineChild(argv[3], argv[2], by_phase)
                     : RunEngineChild(argv[2], std::string(kDefaultKeyName), by_phase);
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const Options options = ParseOptions(argc, argv);
  // The peers upper-case ASCII only, as the run does.
  ::setenv("LC_ALL", "C", 1);
  TempFolder folder(options.dir);
  if (options.keep) folder.Keep();
  Bench bench(options, folder.path());
  bench.Prepare();
  for (int round = 0; round < options.runs; ++round) {
    std::printf("Round %d of %d ...\n", round + 1, options.runs);
    std::fflush(stdout);
    bench.MeasureRound();
  }
  bench.Print();
  const bool ok = bench.checks().ok();
  if (ok) {
    std::printf(
        "\nChecks: the floor's copy equals the file, FileExecute's output equals the expected "
        "rewrite\nbyte for byte, its backup equals the original, the counts are right and nothing "
        "stray is left: OK\n");
  } else {
    std::printf("\nChecks: %zu FAILED (see above); files kept in %s\n", bench.checks().failures(),
                folder.path().c_str());
    folder.Keep();
  }
  return ok ? 0 : 1;
}

}  // namespace

}  // namespace tervane::bench

int main(int argc, char** argv) {
  try {
    return tervane::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rewrite_bench: %s\n", e.what());
    return 2;
  }
}

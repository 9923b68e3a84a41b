#include "save_file_generator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <random>
#include <string_view>

#include "bench_files.h"

namespace tervane::bench {

namespace {

constexpr std::string_view kBreak = "\r\n";
constexpr std::string_view kChangedLine = "TIMER=1";
constexpr int kThreshold = 100;
constexpr int kMaxTimer = 300;

// Keys of ordinary lines. TIMERS, XTIMER and "TIMER " look like the searched key but are not it.
constexpr std::array<std::string_view, 12> kKeys = {"NAME",   "POS",    "HEALTH", "FLAGS",
                                                    "OWNER",  "SCRIPT", "ROT",    "TIMERS",
                                                    "XTIMER", "TIMER ", "AMMO",   "STATE"};
constexpr std::array<std::string_view, 4> kTimerKeys = {"TIMER", "timer", "Timer", "TiMeR"};

// Writes the save file and its expected rewrite line by line, and keeps the figures.
class SaveFileBuilder {
 public:
  SaveFileBuilder(const std::string& path, const std::string& expected_path)
      : file_(path), expected_(expected_path) {}

  // A line that the rewrite keeps as it is.
  void Line(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    for (BlockFileWriter* writer : {&file_, &expected_}) {
      for (const std::string_view piece : {a, b, c, kBreak}) writer->Append(piece);
    }
    Count(a.size() + b.size() + c.size());
  }

  void TimerLine(std::string_view key, int value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view text(digits, static_cast<std::size_t>(end - digits));
    const std::initializer_list<std::string_view> line = {key, "=", text, kBreak};
    for (const std::string_view piece : line) file_.Append(piece);
    if (value > kThreshold) {
      // The key name as the run is given it, whatever the case of the key in the file.
      expected_.Append(kChangedLine);
      expected_.Append(kBreak);
      ++info_.timer_changes;
    } else {
      for (const std::string_view piece : line) expected_.Append(piece);
    }
    Count(key.size() + 1 + text.size());
    ++info_.timer_lines;
  }

  // A line of line_bytes bytes: key, then letters; written in pieces so that the generator never
  // holds the whole line.
  void LongLine(std::string_view key, std::uint64_t line_bytes) {
    std::string chunk;
    for (int i = 0; chunk.size() < (1 << 16); ++i) chunk += static_cast<char>('a' + i % 26);
    for (BlockFileWriter* writer : {&file_, &expected_}) {
      writer->Append(key);
      for (std::uint64_t left = line_bytes - key.size(); left > 0;) {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        writer->Append(std::string_view(chunk).substr(0, take));
        left -= take;
      }
      writer->Append(kBreak);
    }
    Count(line_bytes);
  }

  // A TIMER line of line_bytes bytes whose value is zeros and then 500: it matches and is
  // replaced, its value read as it comes.
  void LongMatchingLine(std::uint64_t line_bytes) {
    const std::string zeros(1 << 16, '0');
    constexpr std::string_view kStart = "TIMER=";
    constexpr std::string_view kEnd = "500";
    file_.Append(kStart);
    for (std::uint64_t left = line_bytes - kStart.size() - kEnd.size(); left > 0;) {
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
      file_.Append(std::string_view(zeros).substr(0, take));
      left -= take;
    }
    file_.Append(kEnd);
    file_.Append(kBreak);
    expected_.Append(kChangedLine);
    expected_.Append(kBreak);
    ++info_.timer_lines;
    ++info_.timer_changes;
    Count(line_bytes);
  }

  const GeneratedFile& info() const { return info_; }
  GeneratedFile Finish() {
    file_.Close();
    expected_.Close();
    return info_;
  }

 private:
  void Count(std::uint64_t length) {
    info_.bytes += length + kBreak.size();
    info_.longest_line = std::max(info_.longest_line, length);
    ++info_.lines;
  }

  BlockFileWriter file_;
  BlockFileWriter expected_;
  GeneratedFile info_;
};

// One random line of the mix: about 10% TIMER lines, 4% section heads, 4% comments, 2% empty.
void MixedLine(SaveFileBuilder& file, std::mt19937& random, std::string& scratch) {
  const auto pick = static_cast<std::uint32_t>(random() % 100);
  const auto n = static_cast<std::uint32_t>(random() % 100000);
  if (pick < 10) {
    const std::string_view key = random() % 16 == 0 ? kTimerKeys[n % kTimerKeys.size()] : "TIMER";
    file.TimerLine(key, static_cast<int>(random() % (kMaxTimer + 1)));
    return;
  }
  scratch.clear();
  if (pick < 14) {
    scratch = "[Object " + std::to_string(n) + "]";
  } else if (pick < 18) {
    scratch = "; placed by the editor, revision " + std::to_string(n);
  } else if (pick < 20) {
    // An empty line.
  } else {
    const std::string_view key = kKeys[n % kKeys.size()];
    scratch.append(key).append("=");
    if (key == "POS" || key == "ROT") {
      scratch += std::to_string(n % 4096) + "." + std::to_string(n % 100) + "," +
                 std::to_string(n % 512) + ",-" + std::to_string(n % 77) + ".5";
    } else if (key == "FLAGS") {
      scratch += "0x" + std::to_string(n % 10000);
    } else if (key == "NAME" || key == "OWNER" || key == "SCRIPT") {
      scratch += "obj_" + std::to_string(n) + "_unit";
    } else {
      scratch += std::to_string(n % 1000);
    }
  }
  file.Line(scratch);
}

}  // namespace

GeneratedFile WriteMixedSaveFile(const std::string& path, const std::string& expected_path,
                                 std::uint64_t size_bytes) {
  SaveFileBuilder file(path, expected_path);
  std::mt19937 random(20240601);
  std::string scratch;
  file.Line("; Save file written by the rewrite benchmark");
  while (file.info().bytes < size_bytes) MixedLine(file, random, scratch);
  return file.Finish();
}

GeneratedFile WriteLongLineSaveFile(const std::string& path, const std::string& expected_path,
                                    std::uint64_t line_bytes) {
  SaveFileBuilder file(path, expected_path);
  file.Line("[World]");
  file.TimerLine("TIMER", 250);
  file.TimerLine("TIMER", 50);
  file.LongLine("BLOB=", line_bytes);
  file.TimerLine("timer", 101);
  file.LongMatchingLine(line_bytes);
  file.Line("; end");
  return file.Finish();
}

}  // namespace tervane::bench

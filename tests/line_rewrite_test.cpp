// The engine's pass over the lines against the plain line-by-line model, on random inputs read and
// written in blocks of many sizes, so that every line break, CR LF pair and line falls across a
// block edge somewhere.
#include "line_rewrite.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine_fakes.h"
#include "int_convert.h"
#include "memory_files.h"
#include "model_rewrite.h"

namespace tervane {
namespace {

using test::MemoryInput;
using test::MemoryOutput;
using test::ModelLines;
using test::ModelResult;
using test::ModelRewrite;
using test::RecordingProgress;

// The model's own reading of lines, on the cases that define it.
TEST(ModelRewriteTest, SplitsLinesByTheRules) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(ModelLines(""), (Lines{""}));
  EXPECT_EQ(ModelLines("\n"), (Lines{""}));
  EXPECT_EQ(ModelLines("a\r\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(ModelLines("a\rb\r\r\n\r"), (Lines{"ab", ""}));
  EXPECT_EQ(ModelLines(std::string("n\0l\n\n", 5)), (Lines{std::string("n\0l", 3), ""}));
  const ModelResult result = ModelRewrite("A=1\ntimer=500\r\nTIMER=7", {});
  EXPECT_EQ(result.output, "A=1\r\nTIMER=1\r\nTIMER=7\r\n");
  EXPECT_EQ(result.totals, (Lines{"1"}));
  EXPECT_EQ(result.log.size(), 3u);
  EXPECT_TRUE(result.error.empty());
  // The UTF-8 mark stays, and the first line's key is read after it; elsewhere it is line bytes.
  EXPECT_EQ(ModelRewrite("\xEF\xBB\xBFTIMER=500\n\xEF\xBB\xBFTIMER=500", {}).output,
            "\xEF\xBB\xBFTIMER=1\r\n\xEF\xBB\xBFTIMER=500\r\n");
  EXPECT_EQ(ModelRewrite("\xEF\xBB\xBF", {}).output, "\xEF\xBB\xBF\r\n");
  EXPECT_EQ(ModelRewrite("\xEF\xBBTIMER=500", {}).output, "\xEF\xBBTIMER=500\r\n");
}

// Pieces that random inputs are made of: keys that match and nearly match, the bytes the parser
// and the reader look at, values above, at and below the threshold, and text that is no integer.
const std::vector<std::string> kPieces = {"TIMER",
                                          "timer",
                                          "TiMeR",
                                          "TIMERS",
                                          "XTIMER",
                                          "=",
                                          "\n",
                                          "\r",
                                          "\r\n",
                                          "\r\r\n",
                                          "500",
                                          "100",
                                          "99",
                                          "0x1F4",
                                          "$64",
                                          " ",
                                          ";",
                                          "//",
                                          "[",
                                          "]",
                                          "\n[W]",
                                          "\n[w]\r",
                                          "\n[V]\n",
                                          "\n[" + std::string(300, 'L') + "]\n",
                                          "\n[W] ;c",
                                          "\n[V]\t//",
                                          "\t",
                                          "A",
                                          "x",
                                          "\xC6",
                                          "\x1A",
                                          "9z",
                                          "TIMER=",
                                          "TIMER=",
                                          "\r\n",
                                          "\n\n",
                                          std::string("\0", 1),
                                          std::string(300, 'L'),
                                          std::string(300, '0'),
                                          std::string(300, ' ')};

std::string RandomInput(std::mt19937& random) {
  std::string input;
  // The UTF-8 mark, whole or cut short, now and then at the start, the one place where it counts.
  if (random() % 4 == 0) input = std::string("\xEF\xBB\xBF").substr(0, 1 + random() % 3);
  const int pieces = static_cast<int>(random() % 40);
  for (int i = 0; i < pieces; ++i) input += kPieces[random() % kPieces.size()];
  return input;
}

RunSettings RandomSettings(std::mt19937& random) {
  static const std::vector<RunSettings> kSettings = {
      {},
      {"TIMER", "100", ""},
      {"TIMER", "-5", "\xC6\xC6"},
      {";", "0", "1"},
      {"[]", "100", "1"},
      {"timer", "100", "1"},
      {"", "100", "1"},
      {"TIMER", "abc", "1"},
      {"TIMER", "100", "1", {"W"}},
      {"TIMER", "100", "1", {"V", "W"}},
      {"TIMER", "100", "1", {""}},
      {"[]", "100", "1", {"W", "W"}},
      {"TIMER", "100", "1", {std::string(300, 'L')}},
      {"", "100", "1", {"W"}},
  };
  // The defaults most of the time, since most of the variety is in the input.
  return random() % 2 == 0 ? kSettings[0] : kSettings[random() % kSettings.size()];
}

std::string Shown(const std::string& bytes) { return testing::PrintToString(bytes); }

// The pass on input at every block size, read in blocks and in small pieces, against the model.
void ExpectModelAtEveryBlockSize(const std::string& input, const RunSettings& settings) {
  const ModelResult expected = ModelRewrite(input, settings);
  for (const std::size_t block : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 16u, 33u, 64u, 1u << 20}) {
    for (const std::size_t chunk : {block, std::size_t{3}}) {
      SCOPED_TRACE("input " + Shown(input) + " key " + Shown(settings.key_name) + " block " +
                   std::to_string(block) + " chunk " + std::to_string(chunk));
      MemoryInput in(input, chunk);
      MemoryOutput out;
      RecordingProgress progress;
      LinePassInfo info;
      std::string error;
      try {
        ASSERT_TRUE(RewriteLines(in, out, settings, progress, info, block).ok());
        EXPECT_TRUE(out.committed);
      } catch (const EConvertError& e) {
        error = e.what();
      }
      EXPECT_EQ(error, expected.error);
      EXPECT_EQ(progress.log, expected.log);
      EXPECT_EQ(progress.totals, expected.totals);
      EXPECT_EQ(progress.sections, expected.sections);
      if (expected.error.empty()) {
        EXPECT_EQ(info.replacements, static_cast<std::int64_t>(expected.totals.size()));
        EXPECT_EQ(out.bytes, expected.output);
        EXPECT_FALSE(info.write_failed);
      }
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(LineRewriteTest, MatchesTheModelAtEveryBlockSize) {
  std::mt19937 random(15);
  for (int round = 0; round < 600 && !HasFailure(); ++round) {
    ExpectModelAtEveryBlockSize(RandomInput(random), RandomSettings(random));
  }
}

// A matching line of any length has its value read as it comes: replaced, kept byte for byte, or
// shown cut in its log line and its error, as the model gives it at every block size.
TEST(LineRewriteTest, LongValuesAreReadAsTheyCome) {
  const std::string zeros(3000, '0');
  const std::string blanks(3000, ' ');
  const std::vector<std::string> inputs = {
      "A=1\nTIMER=" + zeros + "500\nB=2\n",
      "A=1\ntimer=" + blanks + "-" + zeros + "50\r\nB=2\n",
      "TIMER=$" + zeros + "1F4" + std::string("\0", 1) + blanks + "\n",
      "TIMER=99" + std::string("\0", 1) + zeros + "\rX\nTIMER=5" + blanks + "\n",
      "TIMER=5" + blanks + "\n",
      "TIMER=" + zeros + "1" + zeros + "\n",
  };
  for (const std::string& input : inputs) {
    ExpectModelAtEveryBlockSize(input, RunSettings{});
    ExpectModelAtEveryBlockSize(input, RunSettings{"TIMER", "100", "1", {""}});
    if (HasFailure()) return;
  }
  const std::string comments = ";" + zeros + "7\n//" + blanks + "200\n/x=1\n";
  ExpectModelAtEveryBlockSize(comments, RunSettings{";", "100", "1"});
  // The cut itself, as a person sees it.
  MemoryInput in("TIMER=5" + blanks + "\n", 64);
  MemoryOutput out;
  RecordingProgress progress;
  LinePassInfo info;
  EXPECT_THROW(
      try {
        static_cast<void>(RewriteLines(in, out, RunSettings{}, progress, info, 64));
      } catch (const EConvertError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "'5" + std::string(255, ' ') + "… [3001 байт]' is not a valid integer value");
        throw;
      },
      EConvertError);
  EXPECT_EQ(progress.log, std::vector<std::string>{"Найден TIMER в строке 1 c параметром 5" +
                                                   std::string(255, ' ') + "… [3001 байт]"});
}

// A line that the pass must hold whole (a key name that begins with "[" is matched by a line's last
// byte too) ends the pass once it passes the longest held line; below it, and for every other key,
// the pass goes on as the model does.
TEST(LineRewriteTest, HeldLinesEndThePassPastTheirLimit) {
  constexpr std::size_t kBlock = 16;
  constexpr std::size_t kLimit = 64;
  const std::string long_head = "[" + std::string(100, 'A') + "]\n";
  const std::string short_head = "[" + std::string(30, '0') + "500]\n";
  struct Case {
    std::string input;
    std::string key_name;
    std::optional<std::int64_t> stopped_at;  // the line whose length ends the pass
  };
  const Case cases[] = {
      {long_head, "[]", 1},
      {"X=1\r\n" + long_head + "TIMER=500\n", "[]", 2},
      {"[A]=" + std::string(100, '0') + "5\n", "[A]", 1},
      {"[]=" + std::string(100, '0') + "5", "[]", 1},
      {short_head + "X=1\n", "[]", std::nullopt},
      {long_head + "TIMER=500\n", "TIMER", std::nullopt},
      {long_head + "TIMER=500\n", "[A]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.input) + " key " + c.key_name);
    RunSettings settings{c.key_name, "100", "1"};
    settings.longest_held_line = kLimit;
    MemoryInput in(c.input, kBlock);
    MemoryOutput out;
    RecordingProgress progress;
    LinePassInfo info;
    if (c.stopped_at) {
      try {
        static_cast<void>(RewriteLines(in, out, settings, progress, info, kBlock));
        ADD_FAILURE() << "the pass held the line whole";
      } catch (const LineTooLong& error) {
        EXPECT_EQ(error.line_number, *c.stopped_at);
        EXPECT_EQ(error.limit, kLimit);
      }
      EXPECT_FALSE(out.committed);
      continue;
    }
    const ModelResult expected = ModelRewrite(c.input, settings);
    ASSERT_TRUE(RewriteLines(in, out, settings, progress, info, kBlock).ok());
    EXPECT_EQ(out.bytes, expected.output);
    EXPECT_EQ(progress.log, expected.log);
  }
}

// Runs limited to sections, on saves of three worlds: a section ends at the next line that begins
// with "[", whether a head or not, however long, lines before the first head are in none, and a
// head may have blanks and a comment after its "]".
TEST(LineRewriteTest, SectionsLimitTheChange) {
  const std::string worlds =
      "TIMER=500\n[WORLD 1]\nTIMER=501\n[world 2]\r\nTIMER=502\n[WORLD 3]\nTIMER=503\n";
  const std::string long_head = "[" + std::string(100, 'W') + "]";
  struct Case {
    std::string input;
    std::vector<std::string> sections;
  };
  for (const Case& c : std::vector<Case>{
           {worlds, {"WORLD 2"}},
           {worlds, {"WORLD 1", "WORLD 3"}},
           {worlds, {"WORLD 4"}},
           {"[W]\nTIMER=500\n" + long_head + "\nTIMER=501\n", {"W"}},
           {"[W]\nTIMER=500\n" + long_head + "\nTIMER=501\n", {std::string(100, 'W')}},
           {"[W]\nTIMER=500\n[W\nTIMER=501\n[W] \nTIMER=502\n", {"W"}},
           {"[W]\nTIMER=500\n\r[W]\r\nTIMER=501\n", {"W", "V"}},
           // Blanks and a comment after the "]" belong to the head; an indented "[" is no head
           // but ends the section all the same.
           {"[V]\nTIMER=500\n[W] \nTIMER=501\n[V]\t;c]\nTIMER=502\n[W] //x\nTIMER=503\n", {"W"}},
           {"[W] /x\nTIMER=500\n[W]x\nTIMER=501\n[W] ;\nTIMER=502\n [W]\nTIMER=503\n", {"W"}},
           {"[A] ;x]\nTIMER=500\n[A]B] ;c\nTIMER=501\n[A] ;x] \nTIMER=502\n", {"A] ;X"}},
           {"[W] ;" + std::string(100, 'c') + "\nTIMER=500\n[W]" + std::string(100, ' ') +
                "\nTIMER=501\n[V]" + std::string(100, ' ') + "/\nTIMER=502\n",
            {"W"}},
       }) {
    ExpectModelAtEveryBlockSize(c.input, RunSettings{"TIMER", "100", "1", c.sections});
    if (HasFailure()) return;
  }
  EXPECT_EQ(ModelRewrite(worlds, RunSettings{"TIMER", "100", "1", {"WORLD 2"}}).output,
            "TIMER=500\r\n[WORLD 1]\r\nTIMER=501\r\n[world 2]\r\nTIMER=1\r\n[WORLD 3]\r\n"
            "TIMER=503\r\n");
}

}  // namespace
}  // namespace tervane

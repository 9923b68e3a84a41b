/*
 * Runs LineReader and LineWriter over in-memory files, apart and then joined, with some blocks
 * small enough to split a line break. The table of inputs goes through ReadAll, and the writer's
 * bytes are compared after Commit. The copy tests join the two by a hook that the reader calls
 * before a refill, and files that fail on purpose show errors coming back as a status.
 */
#include "line_io.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine_fakes.h"
#include "memory_files.h"

namespace tervane {
namespace {

using test::MemoryInput;
using test::MemoryOutput;

// Asks AtEnd only after a line is read, so empty input still gives one empty line, as the first
// case of the table expects.
std::vector<std::string> ReadAll(const std::string& bytes, std::size_t block, std::size_t chunk) {
  MemoryInput input(bytes, chunk);
  LineReader reader(input, block);
  std::vector<std::string> lines;
  bool at_end = false;
  do {
    std::string_view line;
    EXPECT_TRUE(reader.ReadLine(line).ok());
    // Copied at once, since the view need not outlive the reader's next refill.
    lines.emplace_back(line);
    EXPECT_TRUE(reader.AtEnd(at_end).ok());
  } while (!at_end);
  return lines;
}

struct ReadCase {
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << testing::PrintToString(c.bytes); }

class LineReaderTest : public testing::TestWithParam<ReadCase> {};

// Every case is read with blocks so small that lines and CR LF pairs straddle them, and large.
TEST_P(LineReaderTest, SplitsLinesAtEveryBlockSize) {
  const ReadCase& c = GetParam();
  for (const std::size_t block : {1u, 2u, 3u, 5u, 1u << 20}) {
    // Pieces of one byte hand the reader less than a block at a time; at block 1 both rounds are
    // the same.
    for (const std::size_t chunk : {block, std::size_t{1}}) {
      EXPECT_EQ(ReadAll(c.bytes, block, chunk), c.lines) << "block " << block << " chunk " << chunk;
    }
  }
}

// A break ends a line and opens none after it, so "a" and "a\n" both give one line while
// "\r\n\r\n" gives two. The last case passes lengths, as its NUL would otherwise cut the string
// short.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LineReaderTest,
    testing::Values(ReadCase{"", {""}}, ReadCase{"a", {"a"}}, ReadCase{"a\n", {"a"}},
                    ReadCase{"a\r\n", {"a"}}, ReadCase{"\n", {""}}, ReadCase{"\r\n\r\n", {"", ""}},
                    ReadCase{"A=1\nTIMER=500", {"A=1", "TIMER=500"}},
                    ReadCase{"a\r\nb\r\nc\r\n", {"a", "b", "c"}},
                    ReadCase{"a\n\nb\n", {"a", "", "b"}},
                    ReadCase{"a\rb\r\n", {"ab"}},      // a lone CR is dropped
                    ReadCase{"a\r\r\nb", {"a", "b"}},  // CR CR LF: one lone CR, then the break
                    ReadCase{"a\r", {"a"}},            // a CR at the very end is dropped
                    ReadCase{"\r", {""}},
                    ReadCase{"x\x1Ay\n\x1Az", {"x\x1Ay", "\x1Az"}},  // Ctrl-Z is a plain byte
                    ReadCase{std::string("n\0ul\n", 5), {std::string("n\0ul", 4)}}));

TEST(LineReaderTest, ReadsAVeryLongLine) {
  const std::string line(5'000'000, 'v');
  // The first line has 5,000,002 bytes and spans more than 1,220 blocks of 4096, so it must be put
  // together across refills.
  EXPECT_EQ(ReadAll("K=" + line + "\r\nEND", 4096, 4096),
            (std::vector<std::string>{"K=" + line, "END"}));
}

TEST(LineReaderTest, ReportsAReadError) {
  class FailingInput : public InputFile {
   public:
    FsStatus Read(char*, std::size_t, std::size_t&) override { return test::InjectedFault(); }
    FsStatus Describe(FileInfo&) override { return test::InjectedFault(); }
  } input;
  LineReader reader(input, 16);
  std::string_view line;
  EXPECT_FALSE(reader.ReadLine(line).ok());
  bool at_end = false;
  // Must fail too, or a loop like the one in ReadAll could take a broken file for a finished one.
  EXPECT_FALSE(reader.AtEnd(at_end).ok());
}

TEST(LineWriterTest, EndsEveryLineWithCrLfAcrossBlocks) {
  for (const std::size_t block : {1u, 3u, 7u, 1u << 20}) {
    MemoryOutput output;
    LineWriter writer(output, block);
    ASSERT_TRUE(writer.WriteLine("A=1").ok());
    ASSERT_TRUE(writer.WriteLine("").ok());
    ASSERT_TRUE(writer.WriteLine("TIMER", "=", "1").ok());
    ASSERT_TRUE(writer.WriteLine(std::string(20, 'z')).ok());
    EXPECT_FALSE(output.committed);
    ASSERT_TRUE(writer.Commit().ok());
    EXPECT_TRUE(output.committed);
    EXPECT_EQ(output.bytes, "A=1\r\n\r\nTIMER=1\r\n" + std::string(20, 'z') + "\r\n")
        << "block " << block;
  }
}

TEST(LineWriterTest, WritesInLargeBlocks) {
  MemoryOutput output;
  LineWriter writer(output, 1 << 16);
  for (int i = 0; i < 100000; ++i) ASSERT_TRUE(writer.WriteLine("TIMER=500").ok());
  ASSERT_TRUE(writer.Commit().ok());
  EXPECT_EQ(output.bytes.size(), 100000u * 11);
  // Each line takes 11 bytes, nine of text and CR LF. The 1,100,000 bytes fill 16 blocks of 65,536
  // with a rest, so at most 17 writes are allowed.
  EXPECT_LE(output.writes, 100000 * 11 / (1 << 16) + 1);
}

// How a run copies: lines that end in CR LF go through WriteKept straight from the read block,
// which the writer takes up before every refill; the others are written line by line.
TEST(LineCopyTest, CopiesKeptLinesAcrossRefills) {
  const std::string input = "A=1\r\nB=2\nC\rD\r\n\r\nlong line here\r\nE=5\r\nF";
  const std::string expected = "A=1\r\nB=2\r\nCD\r\n\r\nlong line here\r\nE=5\r\nF\r\n";
  for (const std::size_t block : {1u, 2u, 3u, 4u, 7u, 64u}) {
    MemoryInput input_file(input, block);
    MemoryOutput output_file;
    LineReader reader(input_file, block);
    LineWriter writer(output_file, 5);
    // Kept lines may still lie unwritten in the read block, so they have to go out before new
    // bytes replace them.
    reader.SetBeforeRefill([&writer] { return writer.FlushPending(); });
    bool at_end = false;
    do {
      std::string_view line;
      bool ends_in_crlf = false;
      ASSERT_TRUE(reader.ReadLine(line, ends_in_crlf).ok());
      if (ends_in_crlf) {
        // Looking two bytes past the view is valid only under this flag; for "A=1" the kept run is
        // 5 bytes.
        ASSERT_EQ(std::string_view(line.data() + line.size(), 2), "\r\n");
        ASSERT_TRUE(writer.WriteKept(line.data(), line.size() + 2).ok());
      } else {
        ASSERT_TRUE(writer.WriteLine(line).ok());
      }
      ASSERT_TRUE(reader.AtEnd(at_end).ok());
    } while (!at_end);
    ASSERT_TRUE(writer.Commit().ok());
    EXPECT_EQ(output_file.bytes, expected) << "block " << block;
  }
}

TEST(LineCopyTest, AFailureBeforeRefillIsTheReadersFailure) {
  MemoryInput input("A\r\nB\r\n", 3);
  LineReader reader(input, 3);
  reader.SetBeforeRefill([] { return test::InjectedFault(); });
  std::string_view line;
  EXPECT_FALSE(reader.ReadLine(line).ok());
}

TEST(LineWriterTest, ReportsAWriteError) {
  class FailingOutput : public OutputFile {
   public:
    FsStatus Write(const char*, std::size_t) override { return test::InjectedFault(); }
    FsStatus Commit() override { return FsStatus::Ok(); }
  } output;
  LineWriter writer(output, 4);
  // These 19 bytes cannot wait in a block of 4, so the failed write has to show here and not at
  // Commit, which would succeed.
  EXPECT_FALSE(writer.WriteLine("longer than a block").ok());
}

}  // namespace
}  // namespace tervane

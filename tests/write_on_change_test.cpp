// The output that writes only what differs from the file it would replace: content equal to the
// file's makes no file at all; any difference, wherever it stands and however the writes are cut,
// makes a file holding exactly what was given.
#include "write_on_change.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "memory_files.h"

namespace tervane {
namespace {

using test::MemoryInput;
using test::MemoryOutput;

struct ChangeCase {
  std::string name;
  std::string original;
  std::string given;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class WriteOnChangeTest : public testing::TestWithParam<ChangeCase> {};

// Every cut of the given bytes into writes, every read size of the original, and blocks smaller
// and larger than both.
TEST_P(WriteOnChangeTest, MakesTheFileExactlyWhenTheContentDiffers) {
  const ChangeCase& c = GetParam();
  for (const std::size_t write_size : {1u, 3u, 7u, 64u}) {
    for (const std::size_t read_size : {1u, 2u, 5u, 64u}) {
      for (const std::size_t block_size : {1u, 4u, 1024u}) {
        SCOPED_TRACE(testing::Message() << "writes of " << write_size << ", reads of " << read_size
                                        << ", blocks of " << block_size);
        MemoryOutput* made = nullptr;
        int creates = 0;
        int opens = 0;
        WriteOnChangeOutput output(
            std::make_unique<MemoryInput>(c.original, read_size),
            [&](std::unique_ptr<OutputFile>& file) {
              ++creates;
              auto memory = std::make_unique<MemoryOutput>();
              made = memory.get();
              file = std::move(memory);
              return FsStatus::Ok();
            },
            [&](std::unique_ptr<InputFile>& file) {
              ++opens;
              file = std::make_unique<MemoryInput>(c.original, read_size);
              return FsStatus::Ok();
            },
            block_size);
        for (std::size_t at = 0; at < c.given.size(); at += write_size) {
          ASSERT_TRUE(
              output.Write(c.given.data() + at, std::min(write_size, c.given.size() - at)).ok());
        }
        ASSERT_TRUE(output.Commit().ok());

        const bool same = c.given == c.original;
        EXPECT_EQ(output.unchanged(), same);
        EXPECT_EQ(creates, same ? 0 : 1);
        EXPECT_LE(opens, creates);
        if (!same) {
          ASSERT_NE(made, nullptr);
          EXPECT_EQ(made->bytes, c.given);
          EXPECT_TRUE(made->committed);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, WriteOnChangeTest,
    testing::Values(ChangeCase{"BothEmpty", "", ""},
                    ChangeCase{"Same", "A=1\r\nTIMER=5\r\n", "A=1\r\nTIMER=5\r\n"},
                    ChangeCase{"FirstByteDiffers", "A=1\r\nTIMER=5\r\n", "B=1\r\nTIMER=5\r\n"},
                    ChangeCase{"LastByteDiffers", "A=1\r\nTIMER=5\r\n", "A=1\r\nTIMER=5\r\r"},
                    ChangeCase{"DiffersInTheMiddle", "A=1\r\nTIMER=500\r\nB=2\r\n",
                               "A=1\r\nTIMER=1\r\nB=2\r\n"},
                    ChangeCase{"GivenIsLonger", "A=1\n", "A=1\r\n"},
                    ChangeCase{"GivenIsAStartOfTheOriginal", "A=1\r\nB=2\r\n", "A=1\r\n"},
                    ChangeCase{"OriginalIsEmpty", "", "\r\n"},
                    ChangeCase{"NothingGiven", "A=1\r\n", ""}),
    [](const testing::TestParamInfo<ChangeCase>& param_info) { return param_info.param.name; });

// The copy of what matched, when a difference comes late, looks for a stop before each block: a
// stop thrown there leaves Write at once, after no more than the block it had copied.
TEST(WriteOnChangeTest, CatchUpCopyLooksForAStop) {
  struct Stopped {};
  const std::string original(1000, 'a');
  MemoryOutput* made = nullptr;
  int looks = 0;
  WriteOnChangeOutput output(
      std::make_unique<MemoryInput>(original, 64),
      [&](std::unique_ptr<OutputFile>& file) {
        auto memory = std::make_unique<MemoryOutput>();
        made = memory.get();
        file = std::move(memory);
        return FsStatus::Ok();
      },
      [&](std::unique_ptr<InputFile>& file) {
        file = std::make_unique<MemoryInput>(original, 1000);
        return FsStatus::Ok();
      },
      100,
      [&] {
        if (++looks == 3) throw Stopped{};
      });
  ASSERT_TRUE(output.Write(original.data(), 950).ok());
  EXPECT_EQ(looks, 0) << "no copy while the content matches";
  EXPECT_THROW(static_cast<void>(output.Write("b", 1)), Stopped);
  EXPECT_EQ(looks, 3);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->bytes, original.substr(0, 200));
}

// A failure of each step is returned, and names its step.
TEST(WriteOnChangeTest, TellsWhichStepFailed) {
  const auto fail = [] { return FsStatus::Fail(FsErrc::kOther, "injected fault"); };
  {
    WriteOnChangeOutput output(
        std::make_unique<MemoryInput>("A=1\r\n", 64),
        [&](std::unique_ptr<OutputFile>&) { return fail(); },
        [](std::unique_ptr<InputFile>&) { return FsStatus::Ok(); }, 64);
    EXPECT_EQ(output.Write("A=2\r\n", 5).message, "injected fault");
    EXPECT_EQ(output.failed_step(), WriteOnChangeOutput::Step::kCreate);
  }
  {
    WriteOnChangeOutput output(
        std::make_unique<MemoryInput>("A=1\r\nB=1\r\n", 64),
        [](std::unique_ptr<OutputFile>& file) {
          file = std::make_unique<MemoryOutput>();
          return FsStatus::Ok();
        },
        [&](std::unique_ptr<InputFile>&) { return fail(); }, 64);
    ASSERT_TRUE(output.Write("A=1\r\n", 5).ok());
    EXPECT_EQ(output.Write("B=2\r\n", 5).message, "injected fault");
    EXPECT_EQ(output.failed_step(), WriteOnChangeOutput::Step::kReadOriginal);
  }
}

}  // namespace
}  // namespace tervane

// Recognises the saves whose text a rewrite would mangle, from the file's start up to its first
// line break: texts in a wide encoding (UTF-16 or UTF-32), whose every line break the rewrite would
// cut in two, and texts whose first line ends in a lone CR, whose lines the rewrite would join into
// one. Looking at the first line break only keeps the check out of the line loop.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "file_system.h"

namespace tervane {

enum class SaveText { kRewritable, kUtf16, kUtf32, kLoneCrBreaks };

// Opens the file that is being checked once more, from its start.
using OpenAgain = std::function<FsStatus(std::unique_ptr<InputFile>&)>;

// Reads file from its start (where it must stand) up to its first line break, CR or LF, and the
// bytes after it that show what kind of break it is, and sets kind to what the text is:
// - kUtf32 or kUtf16: it begins with the byte-order mark of UTF-32 or UTF-16;
// - kUtf16 too: its first line break is UTF-16's (a 00 byte beside the CR or LF, on the side the
//   encoding puts it), or its first line (at least two bytes) has a NUL in every second byte;
// - kLoneCrBreaks: its first line break is a lone CR: a CR (or a run of CRs) that no LF follows,
//   whether another byte or the file's end comes after it;
// - kRewritable otherwise.
// What it read of file is in head, to be given to the reader of the lines again; head keeps no
// more than about head_limit bytes: the rest of a longer first line is read through the file
// opened again (open_again), and not kept. Reads in blocks of block_size. Fails with the system's
// error of a read or the second open.
FsStatus ReadHead(InputFile& file, std::size_t block_size, std::size_t head_limit,
                  const OpenAgain& open_again, std::string& head, SaveText& kind);

class FirstBreak;

// An input that cannot be read again (standard input), checked as ReadHead checks a file while its
// bytes are read through it, keeping no more of it than it reads ahead.
class CheckedTextInput final : public InputFile {
 public:
  explicit CheckedTextInput(std::unique_ptr<InputFile> input);
  ~CheckedTextInput() override;
  CheckedTextInput(const CheckedTextInput&) = delete;
  CheckedTextInput& operator=(const CheckedTextInput&) = delete;

  // Reads ahead until the text's kind is known or about limit bytes are held, to be handed out
  // first. Fails with the input's error.
  FsStatus ReadAhead(std::size_t limit);
  // What the text is, once the bytes read show it (or the text ended); none before.
  std::optional<SaveText> kind() const;
  // Hands out the bytes read ahead, then the input's. Where the bytes just read show that the text
  // is not kRewritable, fails instead, handing none of them out (kind() says what it is).
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override;
  FsStatus Describe(FileInfo& info) override { return input_->Describe(info); }

 private:
  std::unique_ptr<InputFile> input_;
  std::unique_ptr<FirstBreak> first_;
  bool at_end_ = false;
  std::string ahead_;
  std::size_t taken_ = 0;  // bytes of ahead_ handed out
};

// An input that gives the bytes of head first, then the rest of the file it was read from, so
// that a reader sees the whole file.
class HeadFirstInput final : public InputFile {
 public:
  HeadFirstInput(std::string head, std::unique_ptr<InputFile> rest)
      : head_(std::move(head)), rest_(std::move(rest)) {}

  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override;
  FsStatus Describe(FileInfo& info) override { return rest_->Describe(info); }

 private:
  std::string head_;
  std::size_t taken_ = 0;  // bytes of head_ handed out
  std::unique_ptr<InputFile> rest_;
};

}  // namespace tervane

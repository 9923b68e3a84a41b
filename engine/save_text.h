// Tells the saves whose text a rewrite would mangle, from the file's first line: texts in a wide
// encoding (UTF-16 or UTF-32, told by their byte-order mark), whose every line break the rewrite
// would cut in two, and texts whose lines end in a lone CR, which the rewrite would join into one
// line. Looking at the first line only keeps the check out of the line loop.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "file_system.h"

namespace tervane {

enum class SaveText { kRewritable, kUtf16, kUtf32, kLoneCrBreaks };

// Reads file from where it stands up to its first LF or its end, in blocks of block_size, into
// head (which may hold bytes past the LF). Fails with the system's error.
FsStatus ReadHead(InputFile& file, std::size_t block_size, std::string& head);

// What the text is, from head as ReadHead gives it. A lone CR text has a CR and no LF at all:
// a CR that is not followed by LF inside a file that has LF is a byte to drop, not a break.
SaveText KindOfText(std::string_view head);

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

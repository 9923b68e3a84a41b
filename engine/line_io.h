// Buffered line reading and writing over the file-system interface, in large blocks.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace tervane {

// Reads lines separated by LF or CR LF; a CR not followed by LF is dropped; the last line needs
// no break, and a final break yields no extra empty line. Lines may be of any length.
class LineReader {
 public:
  explicit LineReader(InputFile& file, std::size_t block_size = 1 << 20);

  // Reads the next line (empty at the end of the input) into line, which stays valid until the
  // next call. Fails with the system's error; after a failure the reader is not to be used again.
  FsStatus ReadLine(std::string_view& line) {
    // Inline for the common line: whole in the block, ending in LF or CR LF, no other CR.
    const char* data = block_.data() + begin_;
    const char* lf = static_cast<const char*>(std::memchr(data, '\n', end_ - begin_));
    if (lf) {
      std::size_t body = static_cast<std::size_t>(lf - data);
      if (body > 0 && data[body - 1] == '\r') --body;
      if (!std::memchr(data, '\r', body)) {
        begin_ += static_cast<std::size_t>(lf - data) + 1;
        line = std::string_view(data, body);
        return FsStatus::Ok();
      }
    }
    return ReadLineSlow(line);
  }
  // Whether every byte has been consumed; may read ahead, and so may fail.
  FsStatus AtEnd(bool& at_end) {
    if (begin_ != end_) {
      at_end = false;
      return FsStatus::Ok();
    }
    return AtEndSlow(at_end);
  }

 private:
  FsStatus Fill();
  FsStatus ReadLineSlow(std::string_view& line);
  FsStatus AtEndSlow(bool& at_end);

  InputFile& file_;
  std::vector<char> block_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  std::string line_;  // holds a line that spans blocks or holds a lone CR
};

// Writes lines, each followed by CR LF, in large blocks.
class LineWriter {
 public:
  explicit LineWriter(OutputFile& file, std::size_t block_size = 1 << 20);

  // Writes the pieces one after another, then CR LF. Fails with the system's error.
  FsStatus WriteLine(std::string_view line) {
    // Inline for the common line, which fits in what is left of the block.
    if (line.size() + 2 <= block_.size() - used_) {
      char* out = block_.data() + used_;
      if (!line.empty()) std::memcpy(out, line.data(), line.size());
      out[line.size()] = '\r';
      out[line.size() + 1] = '\n';
      used_ += line.size() + 2;
      return FsStatus::Ok();
    }
    return WriteLine(line, {}, {});
  }
  FsStatus WriteLine(std::string_view a, std::string_view b, std::string_view c);
  // Writes what is buffered, then flushes the file to stable storage and closes it.
  FsStatus Commit();

 private:
  FsStatus Append(std::string_view bytes);
  FsStatus FlushBlock();

  OutputFile& file_;
  std::vector<char> block_;
  std::size_t used_ = 0;
};

}  // namespace tervane

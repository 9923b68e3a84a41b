// Buffered line reading and writing over the file-system interface, in large blocks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace tervane {

// The first CR or LF in [p, end), or end. Looks at eight bytes at a time, since lines are short
// and a library call per line would cost more than the scan.
inline const char* FindBreakByte(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t lf = word ^ (kOnes * '\n');
      const std::uint64_t cr = word ^ (kOnes * '\r');
      // A zero byte in lf or cr marks a break byte; the lowest marked byte is always a true one.
      const std::uint64_t found = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs;
      if (found) return p + std::countr_zero(found) / 8;
      p += 8;
    }
  }
  while (p != end && *p != '\n' && *p != '\r') ++p;
  return p;
}

// Reads lines separated by LF or CR LF; a CR not followed by LF is dropped; the last line needs
// no break, and a final break yields no extra empty line. Lines may be of any length.
class LineReader {
 public:
  explicit LineReader(InputFile& file, std::size_t block_size = 1 << 20);

  // Reads the next line (empty at the end of the input) into line, which stays valid until the
  // next call. Fails with the system's error; after a failure the reader is not to be used again.
  FsStatus ReadLine(std::string_view& line) {
    bool ends_in_crlf = false;
    return ReadLine(line, ends_in_crlf);
  }
  // The same; ends_in_crlf tells that the bytes right after line are its own CR LF, so line and
  // its break can be copied as they stand.
  FsStatus ReadLine(std::string_view& line, bool& ends_in_crlf) {
    // Inline for the common line: whole in the block, ending in LF or CR LF, no other CR.
    const char* data = block_.data() + begin_;
    const char* end = block_.data() + end_;
    const char* stop = FindBreakByte(data, end);
    if (stop != end) {
      const char* lf = (*stop == '\r' && stop + 1 != end) ? stop + 1 : stop;
      if (*lf == '\n') {
        begin_ += static_cast<std::size_t>(lf - data) + 1;
        line = std::string_view(data, static_cast<std::size_t>(stop - data));
        ends_in_crlf = lf != stop;
        return FsStatus::Ok();
      }
    }
    ends_in_crlf = false;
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
  // Calls before_refill before the block is read over, so that views into it can be used up
  // first; its failure is the reader's.
  void SetBeforeRefill(std::function<FsStatus()> before_refill) {
    before_refill_ = std::move(before_refill);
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
  std::function<FsStatus()> before_refill_;
};

// Writes lines, each followed by CR LF, in large blocks.
class LineWriter {
 public:
  explicit LineWriter(OutputFile& file, std::size_t block_size = 1 << 20);

  // Writes the pieces one after another, then CR LF. Fails with the system's error.
  FsStatus WriteLine(std::string_view line) {
    // Inline for the common line, which fits in what is left of the block.
    if (pending_size_ == 0 && line.size() + 2 <= block_.size() - used_) {
      char* out = block_.data() + used_;
      if (!line.empty()) std::memcpy(out, line.data(), line.size());
      out[line.size()] = '\r';
      out[line.size() + 1] = '\n';
      used_ += line.size() + 2;
      return FsStatus::Ok();
    }
    return WriteLine(line, {}, {});
  }
  // Writes bytes that already hold their line breaks and stay valid until the next call other than
  // this one, or FlushPending: bytes that follow the previous ones in memory are only noted, and
  // copied in one go later. Fails with the system's error.
  FsStatus WriteKept(const char* bytes, std::size_t size) {
    if (pending_ + pending_size_ == bytes) {
      pending_size_ += size;
      return FsStatus::Ok();
    }
    FsStatus status = FlushPending();
    pending_ = bytes;
    pending_size_ = size;
    return status;
  }
  // Copies the bytes noted by WriteKept, which may not stay valid after this.
  FsStatus FlushPending() {
    if (pending_size_ == 0) return FsStatus::Ok();
    const std::string_view bytes(pending_, pending_size_);
    pending_ = nullptr;
    pending_size_ = 0;
    return Append(bytes);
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
  const char* pending_ = nullptr;  // bytes noted by WriteKept, not yet copied
  std::size_t pending_size_ = 0;
};

}  // namespace tervane

// Buffered line reading and writing over the file-system interface, in large blocks.
#pragma once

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
  FsStatus ReadLine(std::string_view& line);
  // Whether every byte has been consumed; may read ahead, and so may fail.
  FsStatus AtEnd(bool& at_end);

 private:
  FsStatus Fill();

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
  FsStatus WriteLine(std::string_view line);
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

// Input and output files in memory, for tests of the line reading and writing.
#pragma once

#include <algorithm>
#include <string>

#include "file_system.h"

namespace tervane::test {

// Serves bytes from memory in reads of at most `chunk` bytes.
class MemoryInput : public InputFile {
 public:
  MemoryInput(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = std::min({capacity, chunk_, bytes_.size() - offset_});
    bytes_.copy(buffer, got, offset_);
    offset_ += got;
    return FsStatus::Ok();
  }
  FsStatus Describe(FileInfo& info) override {
    info = FileInfo{FileKind::kRegular, 0, 0, bytes_.size(), 0};
    return FsStatus::Ok();
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

// Keeps what is written, and counts the writes.
class MemoryOutput : public OutputFile {
 public:
  std::string bytes;
  int writes = 0;
  bool committed = false;
  FsStatus Write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    ++writes;
    return FsStatus::Ok();
  }
  FsStatus Commit() override {
    committed = true;
    return FsStatus::Ok();
  }
};

}  // namespace tervane::test

// The memory of the blocks that a run reads into and writes from: a few MiB, taken from the system
// in one piece. Where the system can, the piece is backed by large pages (2 MiB on Linux): each
// first touch of a 4 KiB page is a fault, and a virtual machine may charge some 15 microseconds
// for one, 4 ms for each MiB of blocks, where a large page takes one fault.
#pragma once

#include <cstddef>

namespace tervane {

class BlockMemory {
 public:
  // size bytes, zeroed. Throws std::bad_alloc when the system has not that much.
  explicit BlockMemory(std::size_t size);
  BlockMemory(const BlockMemory&) = delete;
  BlockMemory& operator=(const BlockMemory&) = delete;
  ~BlockMemory();

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  // The piece the system gave (a mapping; heap memory under AddressSanitizer), data_ within it.
  void* mapping_ = nullptr;
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tervane

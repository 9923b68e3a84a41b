#include <new>

#include "block_memory.h"

namespace tervane {

// Windows gives large pages only to a program whose user holds the right to lock pages in memory:
// the blocks take ordinary ones.
BlockMemory::BlockMemory(std::size_t size) : size_(size) {
  data_ = new char[size]();
  mapping_ = data_;
  mapped_ = size;
}

BlockMemory::~BlockMemory() { delete[] data_; }

}  // namespace tervane

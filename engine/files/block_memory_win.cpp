#include "block_memory.h"

namespace tervane {

// Windows gives large pages only to a program whose user holds the right to lock pages in memory:
// the blocks take ordinary ones, from the heap.
BlockMemory::BlockMemory(std::size_t size) : data_(new char[size]()), size_(size) {}

BlockMemory::~BlockMemory() { delete[] data_; }

}  // namespace tervane

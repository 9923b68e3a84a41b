#include <windows.h>

#include <new>

#include "block_memory.h"

namespace tervane {

// Windows gives large pages only to a program whose user holds the right to lock pages in memory:
// the blocks take ordinary ones, committed as they are first touched, zeroed.
BlockMemory::BlockMemory(std::size_t size)
    : mapping_(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)),
      data_(static_cast<char*>(mapping_)),
      size_(size) {
  if (!mapping_) throw std::bad_alloc();
}

BlockMemory::~BlockMemory() { ::VirtualFree(mapping_, 0, MEM_RELEASE); }

}  // namespace tervane

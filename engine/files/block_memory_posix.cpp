#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "block_memory.h"

// Under AddressSanitizer the blocks come from the heap, where a read past their slack is caught;
// within a mapping of the system's it would not be.
#if defined(__SANITIZE_ADDRESS__)
#define TERVANE_BLOCKS_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TERVANE_BLOCKS_ON_HEAP 1
#endif
#endif

namespace tervane {

#ifndef TERVANE_BLOCKS_ON_HEAP
namespace {

// The size of a large page, to which the blocks are aligned so that whole large pages fit in.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace
#endif

BlockMemory::BlockMemory(std::size_t size) : size_(size) {
#ifdef TERVANE_BLOCKS_ON_HEAP
  data_ = new char[size]();
  mapping_ = data_;
#else
  mapping_ = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                    -1, 0);
  if (mapping_ == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  data_ = static_cast<char*>(mapping_) + ((kLargePage - start % kLargePage) % kLargePage);
#ifdef MADV_HUGEPAGE
  // Only a wish: where the system has no large pages to give, the pages stay small.
  (void)::madvise(data_, size_, MADV_HUGEPAGE);
#endif
#endif
}

BlockMemory::~BlockMemory() {
#ifdef TERVANE_BLOCKS_ON_HEAP
  delete[] static_cast<char*>(mapping_);
#else
  ::munmap(mapping_, size_ + kLargePage);
#endif
}

}  // namespace tervane

#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "block_memory.h"

namespace tervane {

namespace {

// The size of a large page, to which the blocks are aligned so that whole large pages fit in.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

BlockMemory::BlockMemory(std::size_t size) : mapped_(size + kLargePage), size_(size) {
  mapping_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  data_ = static_cast<char*>(mapping_) + ((kLargePage - start % kLargePage) % kLargePage);
#ifdef MADV_HUGEPAGE
  // Only a wish: where the system has no large pages to give, the pages stay small.
  (void)::madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

BlockMemory::~BlockMemory() { ::munmap(mapping_, mapped_); }

}  // namespace tervane

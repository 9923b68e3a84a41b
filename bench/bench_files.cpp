/*
 * Does file I/O on raw descriptors in blocks of 1 MiB, with three local helpers that turn a failed
 * open, read or write into an exception naming the path. The writer gathers small appends into one
 * block, while copying and comparing go block by block, so memory use doesn't grow with file size.
 * A writer's last partial block reaches the file only through Close(), which has to be the last
 * call on it.
 */
#include "bench_files.h"

#include <fcntl.h>
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): POSIX declares mkdtemp here

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

namespace tervane::bench {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

UniqueFd OpenOrThrow(const std::string& path, int flags) {
  // O_CLOEXEC keeps the descriptor out of programs started later by exec. The mode 0666, cut by
  // the umask, matters only when flags has O_CREAT.
  UniqueFd fd(RetryOnEintr([&] { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); }));
  if (!fd) ThrowSystemError(errno, "cannot open " + path);
  return fd;
}

// Reads until size bytes or the end of the file; returns how many bytes came.
std::size_t ReadFull(int fd, char* buffer, std::size_t size, const std::string& path) {
  std::size_t got = 0;
  // One read may return less than asked, so a short count from this loop means the end of the
  // file. FirstDifference relies on that to keep both files' blocks aligned.
  while (got < size) {
    const ssize_t n = RetryOnEintr([&] { return ::read(fd, buffer + got, size - got); });
    if (n < 0) ThrowSystemError(errno, "cannot read " + path);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void WriteFull(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t n = RetryOnEintr([&] { return ::write(fd, data, size); });
    if (n < 0) ThrowSystemError(errno, "cannot write " + path);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

BlockFileWriter::BlockFileWriter(const std::string& path)
    : path_(path), fd_(OpenOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC)) {
  block_.reserve(kBlockSize);
}

void BlockFileWriter::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    // With 1048570 bytes buffered and 10 appended, 6 fill the block and flush it, then 4 start the
    // next.
    const std::size_t take = std::min(bytes.size(), kBlockSize - block_.size());
    block_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (block_.size() == kBlockSize) Flush();
  }
}

void BlockFileWriter::Flush() {
  WriteFull(fd_.get(), block_.data(), block_.size(), path_);
  block_.clear();
}

void BlockFileWriter::Close() {
  Flush();
  // release() gives up ownership first, so the UniqueFd can't close the same number again, even if
  // this throws. A delayed write error may show only at close.
  if (::close(fd_.release()) != 0) ThrowSystemError(errno, "cannot close " + path_);
}

void CopyFile(const std::string& from, const std::string& to) {
  const UniqueFd in = OpenOrThrow(from, O_RDONLY);
  const UniqueFd out = OpenOrThrow(to, O_WRONLY | O_CREAT | O_TRUNC);
  std::vector<char> block(kBlockSize);
  for (;;) {
    const std::size_t got = ReadFull(in.get(), block.data(), block.size(), from);
    if (got == 0) break;
    WriteFull(out.get(), block.data(), got, to);
  }
}

std::int64_t FirstDifference(const std::string& a, const std::string& b) {
  const UniqueFd fd_a = OpenOrThrow(a, O_RDONLY);
  const UniqueFd fd_b = OpenOrThrow(b, O_RDONLY);
  std::vector<char> block_a(kBlockSize), block_b(kBlockSize);
  std::int64_t offset = 0;
  for (;;) {
    const std::size_t got_a = ReadFull(fd_a.get(), block_a.data(), kBlockSize, a);
    const std::size_t got_b = ReadFull(fd_b.get(), block_b.data(), kBlockSize, b);
    const std::size_t common = std::min(got_a, got_b);
    const auto common_end = block_a.begin() + static_cast<std::ptrdiff_t>(common);
    const auto mismatch = std::mismatch(block_a.begin(), common_end, block_b.begin());
    if (mismatch.first != common_end) {
      return offset + (mismatch.first - block_a.begin());
    }
    // The common bytes match here, so one file ended first: sizes 5 and 3 give 3.
    if (got_a != got_b) return offset + static_cast<std::int64_t>(common);
    if (got_a == 0) return -1;
    offset += static_cast<std::int64_t>(got_a);
  }
}

TempFolder::TempFolder(const std::string& parent) {
  const std::string base =
      parent.empty() ? std::filesystem::temp_directory_path().string() : parent;
  path_ = base + "/rewrite_bench.XXXXXX";
  // mkdtemp replaces the X's inside path_ itself, which then holds the real folder name.
  if (!::mkdtemp(path_.data())) ThrowSystemError(errno, "cannot make a folder in " + base);
}

TempFolder::~TempFolder() {
  std::error_code ignored;  // a folder that cannot be removed stays; nothing else depends on it
  if (!keep_) std::filesystem::remove_all(path_, ignored);
}

}  // namespace tervane::bench

// A disk that remembers the order of what reached it: a FUSE file system of two files, "disk" and
// "marks". "disk" is IMAGE, read and written in place; a loop device put on it is a block device
// whose every write and every flush is recorded, in order, in LOG. A flush of the block device
// reaches "disk" as an fsync (the loop driver asks its backing file for one, and asks for one after
// each forced-unit-access write), so the log holds what a power cut could keep: any write before
// the last flush is on the disk, any write after it may be there or not. Writing a line to "marks"
// records it as a mark, so that a reader of the log knows where a run began and ended.
//
//   write_logger IMAGE LOG MOUNTPOINT
//
// It runs in the foreground until MOUNTPOINT is unmounted (fusermount3 -u, umount). Its requests
// are served one at a time (one thread, the file opened for direct I/O, no cache), so the log's
// order is the order in which the kernel sent them.
//
// The log is a sequence of records, each a kind byte, a little-endian 64-bit offset, a
// little-endian 32-bit length and that many bytes:
//   'W'  a write: the offset into the disk and the bytes written;
//   'F'  a flush (an fsync or fdatasync of the disk): offset and length 0;
//   'M'  a mark: offset 0 and the line's text, without its line end.
// Discards are refused (the loop device then sends none), so the log holds every change.
//
// Errors: a failure to open IMAGE or LOG ends the program with a message and status 1; a failed
// read or write of IMAGE or LOG is returned to the kernel as its errno, and a failed write of LOG
// is also said on standard error, as the log no longer holds the disk's history.
#define FUSE_USE_VERSION 31

#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_any.h"

namespace {

struct FdTraits {
  using Type = int;
  static int Empty() { return -1; }
  static void Close(int fd) { ::close(fd); }
};
using UniqueFd = tervane::UniqueAny<FdTraits>;

constexpr std::string_view kDiskPath = "/disk";
constexpr std::string_view kMarksPath = "/marks";

struct Logger {
  UniqueFd image;
  UniqueFd log;
  off_t image_size = 0;
  bool log_failed = false;  // said once, at the first failed write of the log
};

Logger& TheLogger() {
  static Logger logger;
  return logger;
}

// Appends one record; returns 0 or the errno of the failed write.
int AppendRecord(char kind, uint64_t offset, const char* data, uint32_t length) {
  Logger& logger = TheLogger();
  std::vector<char> record(1 + 8 + 4 + length);
  record[0] = kind;
  for (size_t i = 0; i < 8; ++i) record[1 + i] = static_cast<char>(offset >> (8 * i));
  for (size_t i = 0; i < 4; ++i) record[9 + i] = static_cast<char>(length >> (8 * i));
  if (length > 0) std::memcpy(record.data() + 13, data, length);
  size_t done = 0;
  while (done < record.size()) {
    const ssize_t wrote = ::write(logger.log.get(), record.data() + done, record.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int error = wrote < 0 ? errno : EIO;
      if (!logger.log_failed) std::fprintf(stderr, "write_logger: log: %s\n", std::strerror(error));
      logger.log_failed = true;
      return error;
    }
    done += static_cast<size_t>(wrote);
  }
  return 0;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* /*fi*/) {
  std::memset(st, 0, sizeof *st);
  const std::string_view name(path);
  if (name == "/") {
    st->st_mode = S_IFDIR | 0700;
    st->st_nlink = 2;
  } else if (name == kDiskPath) {
    st->st_mode = S_IFREG | 0600;
    st->st_nlink = 1;
    st->st_size = TheLogger().image_size;
  } else if (name == kMarksPath) {
    st->st_mode = S_IFREG | 0200;
    st->st_nlink = 1;
  } else {
    return -ENOENT;
  }
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/,
            fuse_file_info* /*fi*/, fuse_readdir_flags /*flags*/) {
  if (std::string_view(path) != "/") return -ENOENT;
  for (const char* name : {".", "..", kDiskPath.data() + 1, kMarksPath.data() + 1}) {
    fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  }
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  const std::string_view name(path);
  if (name != kDiskPath && name != kMarksPath) return -ENOENT;
  // Every read and write comes here as the kernel sent it, never from or into a cache.
  fi->direct_io = 1;
  fi->keep_cache = 0;
  return 0;
}

// A truncation to the size it has (as an open with O_TRUNC of "marks" asks) is all it allows.
int Truncate(const char* path, off_t size, fuse_file_info* /*fi*/) {
  const std::string_view name(path);
  if (name == kMarksPath) return 0;
  if (name == kDiskPath && size == TheLogger().image_size) return 0;
  return name == kDiskPath ? -EPERM : -ENOENT;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* /*fi*/) {
  if (std::string_view(path) != kDiskPath) return -EACCES;
  const ssize_t got = ::pread(TheLogger().image.get(), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

int Write(const char* path, const char* data, size_t size, off_t offset, fuse_file_info* /*fi*/) {
  const std::string_view name(path);
  if (name == kMarksPath) {
    std::string_view text(data, size);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const int error = AppendRecord('M', 0, text.data(), static_cast<uint32_t>(text.size()));
    return error != 0 ? -error : static_cast<int>(size);
  }
  if (name != kDiskPath) return -ENOENT;
  Logger& logger = TheLogger();
  if (offset < 0 || offset > logger.image_size) return -ENOSPC;
  size = std::min<size_t>(size, static_cast<size_t>(logger.image_size - offset));
  // Logged first: a write the image took and the log lacks would be a state no replay can build.
  if (const int error =
          AppendRecord('W', static_cast<uint64_t>(offset), data, static_cast<uint32_t>(size));
      error != 0) {
    return -error;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote =
        ::pwrite(logger.image.get(), data + done, size - done, offset + static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return wrote < 0 ? -errno : -EIO;
    done += static_cast<size_t>(wrote);
  }
  return static_cast<int>(size);
}

int Fsync(const char* path, int /*datasync*/, fuse_file_info* /*fi*/) {
  if (std::string_view(path) != kDiskPath) return 0;
  return -AppendRecord('F', 0, nullptr, 0);
}

// Refused, so that the log holds every change: the loop device then turns discards off.
int Fallocate(const char* /*path*/, int /*mode*/, off_t /*offset*/, off_t /*length*/,
              fuse_file_info* /*fi*/) {
  return -EOPNOTSUPP;
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
  // No cache of any kind: the kernel sends each request as it comes.
  connection->want &= ~static_cast<unsigned>(FUSE_CAP_WRITEBACK_CACHE);
  config->direct_io = 1;
  config->kernel_cache = 0;
  config->attr_timeout = 0;
  config->entry_timeout = 0;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s IMAGE LOG MOUNTPOINT [FUSE options]\n", argv[0]);
    return 2;
  }
  Logger& logger = TheLogger();
  logger.image.reset(::open(argv[1], O_RDWR | O_CLOEXEC));
  if (!logger.image) {
    std::fprintf(stderr, "write_logger: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  struct stat st {};
  if (::fstat(logger.image.get(), &st) != 0) {
    std::fprintf(stderr, "write_logger: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  logger.image_size = st.st_size;
  logger.log.reset(::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600));
  if (!logger.log) {
    std::fprintf(stderr, "write_logger: %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }

  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.truncate = Truncate;
  operations.read = Read;
  operations.write = Write;
  operations.fsync = Fsync;
  operations.fallocate = Fallocate;
  operations.init = Init;

  // fuse_main gets the program's name, the mount point, the foreground and single-thread options
  // and whatever FUSE options follow.
  std::vector<char*> fuse_args{argv[0], argv[3], const_cast<char*>("-f"), const_cast<char*>("-s")};
  for (int i = 4; i < argc; ++i) fuse_args.push_back(argv[i]);
  return fuse_main(static_cast<int>(fuse_args.size()), fuse_args.data(), &operations, nullptr);
}

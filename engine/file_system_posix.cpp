// The file system on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "background_flush.h"
#include "backup_name.h"
#include "file_system.h"
#include "handles_posix.h"

namespace tervane {

namespace {

FsStatus ErrnoStatus(int error) {
  const FsErrc errc = error == ENOENT   ? FsErrc::kNotFound
                      : error == EEXIST ? FsErrc::kAlreadyExists
                                        : FsErrc::kOther;
  return FsStatus::Fail(errc, std::strerror(error));
}

FsStatus LastErrno() { return ErrnoStatus(errno); }

FileKind KindOf(mode_t mode) {
  return S_ISREG(mode)   ? FileKind::kRegular
         : S_ISDIR(mode) ? FileKind::kDirectory
         : S_ISLNK(mode) ? FileKind::kSymbolicLink
                         : FileKind::kOther;
}

FileInfo InfoOf(const struct stat& status) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  const std::int64_t last_write =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * kSecond + status.st_mtim.tv_nsec;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t since_write =
      static_cast<std::int64_t>(now.tv_sec) * kSecond + now.tv_nsec - last_write;
  return FileInfo{KindOf(status.st_mode), static_cast<std::uint64_t>(status.st_dev),
                  static_cast<std::uint64_t>(status.st_ino),
                  static_cast<std::uint64_t>(status.st_size), last_write,
                  // A file system with finer times shows a write at a whole second only once in
                  // 10^9 writes, and the run then merely reads the file once more.
                  status.st_mtim.tv_nsec == 0 || since_write < kRecentWriteSeconds * kSecond,
                  static_cast<std::uint64_t>(status.st_nlink)};
}

// The folder of path, as a name to open ("." for a bare file name).
std::string FolderOf(const std::string& path) {
  std::string folder, base_name;
  SplitPath(path, folder, base_name);
  return folder.empty() ? "." : folder;
}

// Whether this process may give a file the group gid: its own group or one it belongs to.
bool InGroup(gid_t gid) {
  if (gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Asks the system to make a rename or link in the file's folder durable. A failure is not
// reported: the change is made and seen by every program already, and cannot be taken back, so
// calling the step failed would only tell a false story (the save already holds its new content);
// and some file systems cannot flush a folder at all (fsync gives EINVAL), nor can a folder that
// the user may write but not read be opened for it.
void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const UniqueFd dir(RetryOnEintr([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); }));
  if (dir) ::fsync(dir.get());
}

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(UniqueFd fd) : fd_(std::move(fd)) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    const ssize_t n = RetryOnEintr([&] { return ::read(fd_.get(), buffer, capacity); });
    if (n < 0) return LastErrno();
    got = static_cast<std::size_t>(n);
    return FsStatus::Ok();
  }
  FsStatus Describe(FileInfo& info) override {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return LastErrno();
    info = InfoOf(status);
    return FsStatus::Ok();
  }

 private:
  UniqueFd fd_;
};

// flock() on the file itself: the kernel keys it on the file, whatever name or link opened it,
// and drops it when the descriptor closes, however the process ends.
class PosixRunLock final : public RunLock {
 public:
  explicit PosixRunLock(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;
};

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(UniqueFd fd) : fd_(std::move(fd)) {}
  FsStatus Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const ssize_t n = RetryOnEintr([&] { return ::write(fd_.get(), data, size); });
      if (n < 0) return LastErrno();
      data += n;
      size -= static_cast<std::size_t>(n);
      flush_.Written(static_cast<std::uint64_t>(n));
    }
    return FsStatus::Ok();
  }
  FsStatus Commit() override {
    // A failure of an earlier flush is reported by that flush only, not again by the next.
    if (FsStatus status = flush_.Finish(); !status.ok()) return status;
    if (::fsync(fd_.get()) != 0) return LastErrno();
    if (::close(fd_.release()) != 0) return LastErrno();
    return FsStatus::Ok();
  }

 private:
  UniqueFd fd_;
  // Declared after the file: its thread ends before the file is closed.
  BackgroundFlush flush_{
      [fd = fd_.get()] { return ::fdatasync(fd) == 0 ? FsStatus::Ok() : LastErrno(); }};
};

class PosixFileSystem final : public FileSystem {
 public:
  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override {
    // O_NONBLOCK: opening a pipe nobody writes to would otherwise wait for ever.
    UniqueFd fd(RetryOnEintr(
        [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }));
    if (!fd) return LastErrno();
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return LastErrno();
    if (!S_ISREG(status.st_mode)) {
      return FsStatus::Fail(FsErrc::kNotRegularFile, "not a regular file");
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == -1) return LastErrno();
    file = std::make_unique<PosixInputFile>(std::move(fd));
    return FsStatus::Ok();
  }

  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override {
    UniqueFd fd(RetryOnEintr(
        [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }));
    if (!fd) return LastErrno();
    if (RetryOnEintr([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) {
      if (errno == EWOULDBLOCK) return FsStatus::Fail(FsErrc::kBusy, std::strerror(errno));
      return LastErrno();
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return LastErrno();
    locked = InfoOf(status);
    lock = std::make_unique<PosixRunLock>(std::move(fd));
    return FsStatus::Ok();
  }

  void PauseBeforeRetry() override { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

  FsStatus CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override {
    // Owner only: the content may be that of a private file, and Replace sets the final mode.
    UniqueFd fd(RetryOnEintr(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); }));
    if (!fd) return LastErrno();
    file = std::make_unique<PosixOutputFile>(std::move(fd));
    return FsStatus::Ok();
  }

  FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) override {
    info.reset();
    struct stat status {};
    if (path.empty() || ::lstat(path.c_str(), &status) == 0) {
      if (!path.empty()) info = InfoOf(status);
      return FsStatus::Ok();
    }
    if (errno == ENOENT) return FsStatus::Ok();
    return LastErrno();
  }

  FsStatus ResolveLink(const std::string& path, std::string& target) override {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return LastErrno();
    if (!S_ISLNK(status.st_mode)) {
      target = path;
      return FsStatus::Ok();
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return LastErrno();
    target = resolved;
    std::free(resolved);
    return FsStatus::Ok();
  }

  FsStatus Rename(const std::string& from, const std::string& to) override {
    // link + unlink refuses to replace a file that appeared at the new name meanwhile.
    if (::link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) != 0) {
        FsStatus status = LastErrno();
        ::unlink(to.c_str());
        return status;
      }
    } else if (errno == EEXIST || ::rename(from.c_str(), to.c_str()) != 0) {
      // A name that is taken stays taken; a file system without hard links renames.
      return LastErrno();
    }
    SyncFolderOf(to);
    return FsStatus::Ok();
  }

  FsStatus Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return LastErrno();
    return FsStatus::Ok();
  }

  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override {
    // The new content keeps the file's owner, group and permissions, as it keeps its name. A run
    // that could not give them (CanKeepOwner) fails here rather than take the file over.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return LastErrno();
    if (::chown(replacement.c_str(), status.st_uid, status.st_gid) != 0) return LastErrno();
    if (::chmod(replacement.c_str(), status.st_mode & 07777) != 0) return LastErrno();
    // With a hard link the file is never without its name: the backup is a second name of it
    // until the new content takes the name over in one atomic rename.
    if (::link(path.c_str(), backup.c_str()) == 0) {
      if (::rename(replacement.c_str(), path.c_str()) != 0) {
        FsStatus error = LastErrno();
        ::unlink(backup.c_str());
        return error;
      }
    } else {
      if (errno == EEXIST) return LastErrno();
      // File systems without hard links: rename, and rename back if the second step fails.
      if (::rename(path.c_str(), backup.c_str()) != 0) return LastErrno();
      if (::rename(replacement.c_str(), path.c_str()) != 0) {
        FsStatus error = LastErrno();
        ::rename(backup.c_str(), path.c_str());
        return error;
      }
    }
    SyncFolderOf(path);
    return FsStatus::Ok();
  }

  FsStatus CanKeepOwner(const std::string& path) override {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return LastErrno();
    const uid_t user = ::geteuid();
    if (user == 0) return FsStatus::Ok();  // root gives a file to anyone
    // Anyone else makes files of their own, and may give them only the groups they belong to.
    if (file.st_uid != user) return ErrnoStatus(EPERM);
    if (InGroup(file.st_gid)) return FsStatus::Ok();
    // A set-group-ID folder gives its group to every file made in it.
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) == 0 && (folder.st_mode & S_ISGID) &&
        folder.st_gid == file.st_gid) {
      return FsStatus::Ok();
    }
    return ErrnoStatus(EPERM);
  }

  FsStatus CanTakeName(const std::string& path) override {
    const std::string folder_path = FolderOf(path);
    if (::faccessat(AT_FDCWD, folder_path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return LastErrno();
    }
    struct stat entry {
    }, folder{};
    if (::lstat(path.c_str(), &entry) != 0) return FsStatus::Ok();  // nothing stands there
    if (::stat(folder_path.c_str(), &folder) != 0) return LastErrno();
    const uid_t user = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && user != 0 && user != entry.st_uid && user != folder.st_uid) {
      return ErrnoStatus(EPERM);
    }
    return FsStatus::Ok();
  }

  FsStatus ListFolder(const std::string& path, std::vector<std::string>& names) override {
    names.clear();
    const UniqueDir folder(::opendir(FolderOf(path).c_str()));
    if (!folder) return LastErrno();
    for (errno = 0; const dirent* entry = ::readdir(folder.get()); errno = 0) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) return LastErrno();
    return FsStatus::Ok();
  }

  FsStatus CanHold(const std::string& path, std::uint64_t size) override {
    struct statvfs volume {};
    if (::statvfs(FolderOf(path).c_str(), &volume) != 0) return LastErrno();
    // Root may use the blocks kept back from other users.
    const std::uint64_t free_blocks = ::geteuid() == 0 ? volume.f_bfree : volume.f_bavail;
    const std::uint64_t block = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    if (block != 0 && (size + block - 1) / block > free_blocks) return ErrnoStatus(ENOSPC);
    return FsStatus::Ok();
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace tervane

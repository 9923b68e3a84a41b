// The file system on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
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
#include "file_names.h"
#include "file_system.h"
#include "handles_posix.h"
#include "owner_posix.h"
#include "run_texts.h"

namespace tervane {

namespace {

// The byte that runs of this program lock to claim a file, far beyond any real file's end so that
// no reader or writer of the content ever meets the lock. The Windows program locks the same byte,
// and a Windows program under Wine and a native one see each other's byte-range locks.
constexpr auto kClaimByte = static_cast<off_t>(kClaimByteOffset);

// strerror_r comes in two forms: the GNU one returns the text, the XSI one fills the buffer.
[[maybe_unused]] std::string StrerrorResult(const char* text, const char*) { return text; }
[[maybe_unused]] std::string StrerrorResult(int failed, const char* buffer) {
  return failed == 0 ? std::string(buffer) : "Unknown error " + std::to_string(failed);
}

// The system's description of error; unlike strerror, safe while another thread asks for one.
std::string ErrnoText(int error) {
  char buffer[256] = {};
  return StrerrorResult(::strerror_r(error, buffer, sizeof buffer), buffer);
}

FsStatus ErrnoStatus(int error) {
  const FsErrc errc = error == ENOENT   ? FsErrc::kNotFound
                      : error == EEXIST ? FsErrc::kAlreadyExists
                                        : FsErrc::kOther;
  return FsStatus::Fail(errc, ErrnoText(error));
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

// Whether the volume that holds path keeps owners and permissions of its own; FAT, exFAT and NTFS
// show every file with the owner and permissions that the mount gives them all. A volume whose kind
// is unknown (FUSE hides it) counts as keeping them.
bool VolumeKeepsOwners(const std::string& path) {
  constexpr std::uint64_t kFat = 0x4d44, kExfat = 0x2011BAB0, kNtfs = 0x5346544e;
  struct statfs volume {};
  if (::statfs(path.c_str(), &volume) != 0) return true;
  const auto kind = static_cast<std::uint64_t>(volume.f_type);
  return kind != kFat && kind != kExfat && kind != kNtfs;
}

// Gives the new content at replacement the owner, group and permissions in save, where it has not
// got them already: on a volume without owners every file has them alike, and the driver may
// lack the calls (fusefat). Fails as the call failed, unless MayGoOnWithoutOwner. changed tells
// whether a call changed them.
FsStatus KeepOwner(const std::string& replacement, const struct stat& save, bool& changed) {
  changed = false;
  struct stat made {};
  if (::stat(replacement.c_str(), &made) != 0) return LastErrno();
  const bool owner_differs = made.st_uid != save.st_uid || made.st_gid != save.st_gid;
  if (owner_differs) {
    if (::chown(replacement.c_str(), save.st_uid, save.st_gid) == 0) {
      changed = true;
    } else if (const int error = errno;
               !MayGoOnWithoutOwner(error, VolumeKeepsOwners(replacement))) {
      return ErrnoStatus(error);
    }
  }
  // A change of owner clears the set-user-ID and set-group-ID bits: they are given again.
  if (owner_differs || (made.st_mode & 07777) != (save.st_mode & 07777)) {
    if (::chmod(replacement.c_str(), save.st_mode & 07777) == 0) {
      changed = true;
    } else if (const int error = errno;
               !MayGoOnWithoutOwner(error, VolumeKeepsOwners(replacement))) {
      return ErrnoStatus(error);
    }
  }
  return FsStatus::Ok();
}

// The order on the disk. A power cut may lose any change of a folder (a name made, linked,
// removed or renamed) that no later flush of that folder covers, and keep a later one: on a file
// system that keeps no order of its own (FAT, exFAT, ext2, some FUSE drivers) two such changes
// reach the disk in either order. So every call below that changes a name flushes the folder
// before it returns, and a call that makes two changes flushes between them: each step that a
// later one relies on (a state the repair of a cut-off run must recognise, a name the next step
// removes) is on the disk before that later step begins. A new file's content and its name are
// flushed before it is committed, and its mode and owner before it takes the save's name.

// Asks the system to make the changes of names in the file's folder durable. A failure is not
// reported: the change is made and seen by every program already, and cannot be taken back, so
// calling the step failed would only tell a false story (the save already holds its new content);
// and some file systems cannot flush a folder at all (fsync gives EINVAL), nor can a folder that
// the user may write but not read be opened for it.
void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const UniqueFd dir(RetryOnEintr([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); }));
  if (dir) ::fsync(dir.get());
}

// Asks the system to make the mode and owner of the file at path durable; not reported, as
// SyncFolderOf, and as the content was flushed already.
void SyncFileAt(const std::string& path) {
  const UniqueFd file(
      RetryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); }));
  if (file) ::fsync(file.get());
}

// Renames from to to unless a name stands at to (EEXIST then), for file systems without hard links.
// Where the system cannot refuse in the same step (no renameat2, or a file system that does not
// take the flag), a plain rename after a look is the best there is. False with errno set on
// failure.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(SYS_renameat2)
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kNoReplace) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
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

// Two locks on the file itself, each keyed by the kernel on the file, whatever name or link
// opened it, and dropped when the descriptor closes, however the process ends: flock() for runs of
// the native program, and an open-file-description lock on kClaimByte, which the Windows program
// under Wine sees too.
class PosixRunLock final : public RunLock {
 public:
  explicit PosixRunLock(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;
};

// Takes the byte-range claim on fd: a write lock where fd may write, else a read lock, which still
// keeps out the Windows program (its lock is a write lock where it can write the file). Where the
// system has no such locks, flock() alone keeps runs of this program apart.
FsStatus LockClaimByte(int fd, bool writable) {
  struct flock range {};
  range.l_type = writable ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_start = kClaimByte;
  range.l_len = 1;
  if (RetryOnEintr([&] { return ::fcntl(fd, F_OFD_SETLK, &range); }) == 0) return FsStatus::Ok();
  const int error = errno;
  if (error == EAGAIN || error == EACCES) return FsStatus::Fail(FsErrc::kBusy, ErrnoText(error));
  if (error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
    return FsStatus::Ok();
  }
  return ErrnoStatus(error);
}

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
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
    // The file's name too: a swap whose first steps reached the disk without it would leave no
    // sign of the cut-off run for the next one to recognise.
    SyncFolderOf(path_);
    return FsStatus::Ok();
  }

 private:
  UniqueFd fd_;
  std::string path_;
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
      return FsStatus::Fail(FsErrc::kNotRegularFile, std::string(kNotAFile));
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == -1) return LastErrno();
    file = std::make_unique<PosixInputFile>(std::move(fd));
    return FsStatus::Ok();
  }

  // Replace gives owner and group (where CanKeepOwner said it can).
  FsStatus GiveOwner(const std::string&, const std::string&) override { return FsStatus::Ok(); }

  // A descriptor keeps no writer out here: it only tells, after the swap, what became of the file.
  FsStatus HoldForSwap(const std::string& path, std::unique_ptr<InputFile>& held) override {
    return OpenRead(path, held);
  }

  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override {
    // Opened for writing where the user may, for the write lock on the claim byte; nothing is
    // written through it.
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool writable = true;
    UniqueFd fd(RetryOnEintr([&] { return ::open(path.c_str(), O_RDWR | kFlags); }));
    if (!fd && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY ||
                errno == EISDIR)) {
      writable = false;
      fd.reset(RetryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | kFlags); }));
    }
    if (!fd) return LastErrno();
    if (RetryOnEintr([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) {
      if (errno == EWOULDBLOCK) return FsStatus::Fail(FsErrc::kBusy, ErrnoText(errno));
      return LastErrno();
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return LastErrno();
    if (S_ISREG(status.st_mode)) {
      if (FsStatus claimed = LockClaimByte(fd.get(), writable); !claimed.ok()) return claimed;
    }
    locked = InfoOf(status);
    lock = std::make_unique<PosixRunLock>(std::move(fd));
    return FsStatus::Ok();
  }

  void PauseBeforeRetry() override { std::this_thread::sleep_for(kRetryPause); }
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }

  FsStatus CreateNew(const std::string& path, bool /*encrypted*/,
                     std::unique_ptr<OutputFile>& file) override {
    // Owner only: the content may be that of a private file, and Replace sets the final mode.
    UniqueFd fd(RetryOnEintr(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); }));
    if (!fd) return LastErrno();
    file = std::make_unique<PosixOutputFile>(std::move(fd), path);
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
    // link + unlink refuses to replace a file that appeared at the new name meanwhile. The second
    // name is on the disk before the first goes, or a cut could leave the file with neither.
    if (::link(from.c_str(), to.c_str()) == 0) {
      SyncFolderOf(to);
      if (::unlink(from.c_str()) != 0) {
        FsStatus status = LastErrno();
        ::unlink(to.c_str());
        SyncFolderOf(to);
        return status;
      }
    } else if (errno == EEXIST || !RenameNoReplace(from, to)) {
      return LastErrno();
    }
    SyncFolderOf(to);
    return FsStatus::Ok();
  }

  FsStatus Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return LastErrno();
    // The repair of a cut-off run removes one name before another (a second name of the save,
    // then the temporary file beside which it is recognised): each is gone for good first.
    SyncFolderOf(path);
    return FsStatus::Ok();
  }

  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override {
    // The new content keeps the file's owner, group and permissions, as it keeps its name. A run
    // that could not give them (CanKeepOwner) fails here rather than take the file over.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return LastErrno();
    bool owner_changed = false;
    if (FsStatus kept = KeepOwner(replacement, status, owner_changed); !kept.ok()) return kept;
    // On the disk before the new content can take the name: else it might come back with the
    // temporary file's mode, readable by its owner only.
    if (owner_changed) SyncFileAt(replacement);
    // With a hard link the file is never without its name: the backup is a second name of it
    // until the new content takes the name over in one atomic rename. The backup name is on the
    // disk before the rename, or a cut could keep the new content at the name and lose the old.
    if (::link(path.c_str(), backup.c_str()) == 0) {
      SyncFolderOf(path);
      if (::rename(replacement.c_str(), path.c_str()) != 0) {
        FsStatus error = LastErrno();
        ::unlink(backup.c_str());
        SyncFolderOf(path);
        return error;
      }
    } else {
      if (errno == EEXIST) return LastErrno();
      // File systems without hard links: rename, and rename back if the second step fails.
      if (!RenameNoReplace(path, backup)) return LastErrno();
      SyncFolderOf(path);
      if (::rename(replacement.c_str(), path.c_str()) != 0) {
        FsStatus error = LastErrno();
        ::rename(backup.c_str(), path.c_str());
        SyncFolderOf(path);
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
    // A volume that tells no size at all (fusefat) tells nothing of its room either.
    if (volume.f_blocks == 0) return FsStatus::Ok();
    // Root may use the blocks kept back from other users.
    const std::uint64_t free_blocks = ::geteuid() == 0 ? volume.f_bfree : volume.f_bavail;
    const std::uint64_t block = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    if (block != 0 && (size + block - 1) / block > free_blocks) return ErrnoStatus(ENOSPC);
    return FsStatus::Ok();
  }
};

}  // namespace

bool MayGoOnWithoutOwner(int error, bool volume_keeps_owners) {
  if (error == ENOSYS || error == EOPNOTSUPP) return true;
  return error == EPERM && !volume_keeps_owners;
}

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace tervane

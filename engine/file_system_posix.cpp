// The file system on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// Makes a rename or link in the file's folder durable.
void SyncFolderOf(const std::string& path) {
  std::string folder, base_name;
  SharePath(path, folder, base_name);
  const UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (dir) ::fsync(dir.get());
}

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(UniqueFd fd) : fd_(std::move(fd)) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, capacity);
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return FsStatus::Ok();
      }
      if (errno != EINTR) return LastErrno();
    }
  }

 private:
  UniqueFd fd_;
};

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(UniqueFd fd) : fd_(std::move(fd)) {}
  FsStatus Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const ssize_t n = ::write(fd_.get(), data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return LastErrno();
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return FsStatus::Ok();
  }
  FsStatus Commit() override {
    if (::fsync(fd_.get()) != 0) return LastErrno();
    if (::close(fd_.release()) != 0) return LastErrno();
    return FsStatus::Ok();
  }

 private:
  UniqueFd fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return LastErrno();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return LastErrno();
    if (S_ISDIR(info.st_mode)) return ErrnoStatus(EISDIR);
    file = std::make_unique<PosixInputFile>(std::move(fd));
    return FsStatus::Ok();
  }

  FsStatus CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) return LastErrno();
    file = std::make_unique<PosixOutputFile>(std::move(fd));
    return FsStatus::Ok();
  }

  std::optional<FileIdentity> Identify(const std::string& path) override {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{S_ISDIR(info.st_mode), static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
  }

  FsStatus Rename(const std::string& from, const std::string& to) override {
    // link + unlink refuses to replace a file that appeared at the new name meanwhile.
    if (::link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) != 0) {
        const FsStatus status = LastErrno();
        ::unlink(to.c_str());
        return status;
      }
    } else if (errno == EEXIST) {
      return LastErrno();
    } else if (::rename(from.c_str(), to.c_str()) != 0) {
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
    // The new content keeps the file's permissions, as it keeps its name.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return LastErrno();
    if (::chmod(replacement.c_str(), info.st_mode & 07777) != 0) return LastErrno();
    // With a hard link the file is never without its name: the backup is a second name of it
    // until the new content takes the name over in one atomic rename.
    if (::link(path.c_str(), backup.c_str()) == 0) {
      if (::rename(replacement.c_str(), path.c_str()) != 0) {
        const FsStatus status = LastErrno();
        ::unlink(backup.c_str());
        return status;
      }
    } else {
      if (errno == EEXIST) return LastErrno();
      // File systems without hard links: rename, and rename back if the second step fails.
      if (::rename(path.c_str(), backup.c_str()) != 0) return LastErrno();
      if (::rename(replacement.c_str(), path.c_str()) != 0) {
        const FsStatus status = LastErrno();
        ::rename(backup.c_str(), path.c_str());
        return status;
      }
    }
    SyncFolderOf(path);
    return FsStatus::Ok();
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace tervane

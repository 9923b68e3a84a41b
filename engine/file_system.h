// The one small file-system interface through which a run touches files, so that tests can make
// any single step fail. Paths are UTF-8. Every call reports failure in its result; none throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tervane {

enum class FsErrc { kNone, kNotFound, kAlreadyExists, kOther };

// The outcome of one call: ok, or the kind of failure and the system's own description of it.
struct FsStatus {
  FsErrc errc = FsErrc::kNone;
  std::string message;  // UTF-8, the system's wording; empty on success

  bool ok() const { return errc == FsErrc::kNone; }
  static FsStatus Ok() { return {}; }
  static FsStatus Fail(FsErrc errc, std::string message) { return {errc, std::move(message)}; }
};

// What stands at a path: enough to tell a directory and to tell two names of one file.
struct FileIdentity {
  bool is_directory = false;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  bool SameFileAs(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to capacity bytes; got == 0 with an ok status means the end of the file.
  virtual FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) = 0;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;  // closes without committing
  // Writes all size bytes or fails.
  virtual FsStatus Write(const char* data, std::size_t size) = 0;
  // Flushes the file to stable storage and closes it; the file is complete only if this succeeds.
  virtual FsStatus Commit() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading; other programs may read it but not write it.
  virtual FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) = 0;
  // Creates a file that must not exist yet (kAlreadyExists otherwise), for writing; others may
  // read.
  virtual FsStatus CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) = 0;
  // What stands at path, or nothing when no file or directory does.
  virtual std::optional<FileIdentity> Identify(const std::string& path) = 0;
  // Renames a file to a name at which nothing stands.
  virtual FsStatus Rename(const std::string& from, const std::string& to) = 0;
  // Deletes a file.
  virtual FsStatus Remove(const std::string& path) = 0;
  // Swaps in a rewritten file: the file at path becomes backup (nothing may stand there) and
  // replacement takes the name path. On failure the file at path keeps its content and name.
  virtual FsStatus Replace(const std::string& path, const std::string& replacement,
                           const std::string& backup) = 0;
};

// The machine's own file system (POSIX or Win32).
std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace tervane

// The one small file-system interface through which a run touches files, so that tests can make
// any single step fail. Paths are UTF-8. Every call reports failure in its result; none throws.
// Every call that changes a name (Commit's new file, Rename, Remove, Replace) has its change on the
// disk when it returns, and a call that makes two changes has the first on the disk before the
// second, so that a power cut leaves only states that a later step or the next run relies on
// (docs/safety.md, "The order on the disk"; on Windows as far as the volume keeps its order).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tervane {

// kBusy: another run of this program holds the file (LockRuns). kTransient: another program holds
// the file for a moment (a scanner, an indexer, a sync client); the same call may succeed a little
// later. kSwapHalfDone: Replace moved the file to the backup name and could not give the new
// content the file's name, so the file's own name is free.
enum class FsErrc {
  kNone,
  kNotFound,
  kAlreadyExists,
  kNotRegularFile,
  kBusy,
  kTransient,
  kSwapHalfDone,
  kOther
};

// The outcome of one call: ok, or the kind of failure and the system's own description of it.
// A call whose status is dropped does not compile.
struct [[nodiscard]] FsStatus {
  FsErrc errc = FsErrc::kNone;
  // UTF-8, the system's wording; on success empty, or a note of what the call could not keep,
  // which the run shows in its log.
  std::string message;

  bool ok() const { return errc == FsErrc::kNone; }
  static FsStatus Ok() { return {}; }
  static FsStatus Fail(FsErrc errc, std::string message) { return {errc, std::move(message)}; }
};

enum class FileKind { kRegular, kDirectory, kSymbolicLink, kOther };

// How long after a write another one may still get the same time: clocks that move in ticks of a
// few milliseconds, and systems that set a file's time lazily, stay well inside it.
constexpr std::int64_t kRecentWriteSeconds = 2;

// The pause between two tries of a step that another run or another program keeps from working
// for a moment: short beside a person's patience, long beside a system call.
inline constexpr std::chrono::milliseconds kRetryPause{50};

// The byte that runs of this program lock to claim a file (LockRuns), far beyond any real file's
// end, where no program reads or writes. The POSIX and the Windows program lock the same byte, so
// that a program under Wine and a native one see each other's claims.
inline constexpr std::uint64_t kClaimByteOffset = 0x7FFFFFF0'00000000;

// What stands at a name: enough to tell two names of one file, and to tell that a file was
// written or replaced since it was last looked at.
struct FileInfo {
  FileKind kind = FileKind::kOther;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;  // the file's id within its volume (its low 64 bits)
  std::uint64_t size = 0;
  std::int64_t last_write = 0;  // in the system's own units
  // A write from now on may leave last_write as it is: the file system keeps whole seconds only
  // (or coarser), or the last write is so recent (kRecentWriteSeconds) that the next one may fall
  // in the same tick of the clock the file system takes its times from.
  bool coarse_time = false;
  std::uint64_t names = 1;       // how many names (hard links) the file has
  std::uint64_t index_high = 0;  // the id's high 64 bits, where the file system has 128-bit ids
  // Whether volume and index tell this file from every other. Some file systems give no id (a
  // drive shared over a remote desktop, some network storage); two names are then never taken
  // for one file.
  bool identity_known = true;
  // The system keeps the file's content encrypted for its user (Windows' encrypting file system).
  bool encrypted = false;

  // Whether both describe one file for certain: false wherever the file system gives no identity.
  bool SameFileAs(const FileInfo& other) const {
    return identity_known && other.identity_known && volume == other.volume &&
           index == other.index && index_high == other.index_high;
  }
  // Whether both may describe one file: by identity where the file system gives one, else by what
  // can be compared (volume, size, last write).
  bool MaybeSameFileAs(const FileInfo& other) const {
    if (identity_known && other.identity_known) return SameFileAs(other);
    return volume == other.volume && size == other.size && last_write == other.last_write;
  }
  // The same file, neither written nor truncated since other was taken (as far as the file system
  // tells: without an identity, a file of the same size and last write counts as the same).
  bool UnchangedSince(const FileInfo& other) const {
    return MaybeSameFileAs(other) && size == other.size && last_write == other.last_write;
  }
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to capacity bytes; got == 0 with an ok status means the end of the file.
  virtual FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) = 0;
  // What the open file is now: its identity, size and last write.
  virtual FsStatus Describe(FileInfo& info) = 0;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;  // closes without committing
  // Writes all size bytes or fails.
  virtual FsStatus Write(const char* data, std::size_t size) = 0;
  // Flushes the file, and its name, to stable storage and closes it; the file is complete only if
  // this succeeds.
  virtual FsStatus Commit() = 0;
};

// This program's claim on one file for the length of a run; dropping it lets the next run go on.
class RunLock {
 public:
  virtual ~RunLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing regular file for reading, following links, without ever blocking; other
  // programs may read it but not write it while it is open. Anything else that stands at path (a
  // folder, a device, a pipe) fails with kNotRegularFile.
  virtual FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) = 0;
  // Claims the file that path leads to for one run of this program, so that runs on one file
  // never overlap, whichever of its names or path forms they were given. Fails with kBusy at once
  // when another run holds it; the claim ends with the lock, or with its process however it ends.
  // The claim is a lock on one byte far beyond the file's end, which the POSIX and the Windows
  // program both take (a Windows program under Wine and a native one see each other's); it holds
  // the file open for reading, so on Windows a claimed file cannot be Replace's replacement, and a
  // removed name of it stays until the claim ends. locked tells which file was claimed.
  virtual FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                            FileInfo& locked) = 0;
  // Waits kRetryPause, before a step that another run or another program refused is tried again.
  virtual void PauseBeforeRetry() = 0;
  // The clock that bounds those waits.
  virtual std::chrono::steady_clock::time_point Now() = 0;
  // Creates a file that must not exist yet (kAlreadyExists otherwise), for writing, readable by
  // its owner only until Replace gives it the mode of the file it replaces. encrypted: the content
  // comes from a file the system keeps encrypted (FileInfo::encrypted), so the new file is
  // encrypted from its first byte where the system can, and that content never sits on disk clear.
  virtual FsStatus CreateNew(const std::string& path, bool encrypted,
                             std::unique_ptr<OutputFile>& file) = 0;
  // What stands at the name itself (a link is described, not followed); info is empty when
  // nothing does. Fails when that cannot be learned.
  virtual FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) = 0;
  // The path of the file that path leads to when path is a symbolic link (through every link);
  // otherwise path itself.
  virtual FsStatus ResolveLink(const std::string& path, std::string& target) = 0;
  // The names in the folder that path stands in (its part up to the last separator), without "."
  // and "..". Fails when the folder cannot be listed.
  virtual FsStatus ListFolder(const std::string& path, std::vector<std::string>& names) = 0;
  // Renames a file (or a link) to a name at which nothing stands (kAlreadyExists otherwise).
  virtual FsStatus Rename(const std::string& from, const std::string& to) = 0;
  // Deletes a file or a link, read-only or not.
  virtual FsStatus Remove(const std::string& path) = 0;
  // Opens the file at path for the last look before the swap, to be held until Replace has ended
  // (reads start at the file's start). On Windows others may read, rename and delete the file while
  // it is held, so Replace goes through, but no program can open it for writing; where a program
  // has it open for writing, the open fails with kTransient. On POSIX nothing keeps writers out,
  // but after the swap the held descriptor still tells whether the old file was written.
  virtual FsStatus HoldForSwap(const std::string& path, std::unique_ptr<InputFile>& held) = 0;
  // Swaps in a rewritten file: the file at path becomes backup (nothing may stand there) and
  // replacement takes the name path, with the file's attributes, mode, owner and group where the
  // system allows; a read-only file stays read-only. Succeeds with a note in its message where the
  // new content did not get the file's access list. On failure the file at path keeps its
  // content, name and attributes.
  virtual FsStatus Replace(const std::string& path, const std::string& replacement,
                           const std::string& backup) = 0;

  // Checks that write nothing, so that a preview can fail where the run would.
  // Whether a new file beside path can be given the owner and group of the file at path, as
  // Replace gives them; fails, with the system's wording, where the system would not allow it.
  virtual FsStatus CanKeepOwner(const std::string& path) = 0;
  // Gives the new file at replacement the owner of the file at path before Replace, where Replace
  // itself does not (Windows keeps the owner a new file was made with) and they differ; fails, with
  // both named, where the system would not allow it. Where CanKeepOwner passed, this passes on
  // every system but Windows.
  virtual FsStatus GiveOwner(const std::string& path, const std::string& replacement) = 0;
  // Whether a file can be created at path's name, or what stands there renamed away, by this user:
  // the folder is there and writable for them, and in a folder that keeps its files from other
  // users (sticky) what stands at path is theirs. Fails with the system's wording.
  virtual FsStatus CanTakeName(const std::string& path) = 0;
  // Whether the volume of path's folder has room for size more bytes for this user; fails with
  // the system's wording for a full disk.
  virtual FsStatus CanHold(const std::string& path, std::uint64_t size) = 0;
};

// The machine's own file system (POSIX or Win32).
std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace tervane

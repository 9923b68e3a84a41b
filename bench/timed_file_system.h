// A file system that passes every call to another one and adds up the time each phase of a run
// spends in it, so the benchmark can tell reading, writing and the flush apart. It changes
// nothing that the run does; the inner file system's results are returned as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "forwarding_file_system.h"

namespace tervane::bench {

struct PhaseTimes {
  double read = 0;   // InputFile::Read
  double write = 0;  // OutputFile::Write
  double flush = 0;  // OutputFile::Commit: to stable storage, then closed
  // Rename, Replace and CreateFolder: the old backup aside, the new file in, the old backup kept
  double swap = 0;
  double other = 0;  // opening, creating, identifying, removing files and checks
  std::uint64_t bytes_read = 0;
  std::uint64_t bytes_written = 0;
  std::uint64_t reads = 0;
  std::uint64_t writes = 0;
};

class TimedFileSystem final : public ForwardingFileSystem {
 public:
  TimedFileSystem(FileSystem& inner, PhaseTimes& times)
      : ForwardingFileSystem(inner), times_(times) {}

  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override;
  FsStatus CreateNew(const std::string& path, bool encrypted,
                     std::unique_ptr<OutputFile>& file) override;
  FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) override;
  FsStatus ResolveLink(const std::string& path, std::string& target) override;
  FsStatus CreateFolder(const std::string& path) override;
  FsStatus Rename(const std::string& from, const std::string& to) override;
  FsStatus Remove(const std::string& path) override;
  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override;
  FsStatus CanKeepOwner(const std::string& path) override;
  FsStatus CanTakeName(const std::string& path) override;
  FsStatus CanHold(const std::string& path, std::uint64_t size) override;

 private:
  PhaseTimes& times_;
};

}  // namespace tervane::bench

// A file system for previewing a run: it reads for real and writes nothing, so a run on it reports
// exactly what it would do to the file while the disk stays untouched.
#pragma once

#include "file_system.h"

namespace tervane {

// Opens, reads, identifies and follows links through the real file system. Each writing step
// succeeds without writing where the real file system's checks (CanTakeName, CanHold,
// CanKeepOwner) say it could be taken, and fails with their message otherwise: creating a file
// at a taken name or in a folder this user cannot write; flushing a new file for which the disk
// has no room; moving aside or replacing what this user may not move. Other failures of writing
// steps (a disk that fails, another program holding a file) cannot be foreseen.
class DryRunFileSystem : public FileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& real) : real_(real) {}

  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override;
  FsStatus CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override;
  FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) override;
  FsStatus ResolveLink(const std::string& path, std::string& target) override;
  FsStatus Rename(const std::string& from, const std::string& to) override;
  FsStatus Remove(const std::string& path) override;
  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override;
  FsStatus CanKeepOwner(const std::string& path) override { return real_.CanKeepOwner(path); }
  FsStatus CanTakeName(const std::string& path) override { return real_.CanTakeName(path); }
  FsStatus CanHold(const std::string& path, std::uint64_t size) override {
    return real_.CanHold(path, size);
  }

 private:
  FileSystem& real_;
};

}  // namespace tervane

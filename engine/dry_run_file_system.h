// A file system for previewing a run: it reads for real and writes nothing, so a run on it reports
// exactly what it would do to the file while the disk stays untouched.
#pragma once

#include "file_system.h"

namespace tervane {

// Opens, reads, identifies and follows links through the real file system. Creating a file gives an
// output that takes every byte and keeps none, and fails like a real creation where a name is
// taken; renaming, replacing and removing do nothing and succeed. Failures of writing steps cannot
// be foreseen.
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

 private:
  FileSystem& real_;
};

}  // namespace tervane

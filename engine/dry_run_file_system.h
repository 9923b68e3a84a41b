// A file system for previewing a run: it reads for real and writes nothing, so a run on it reports
// exactly what it would do to the file while the disk stays untouched.
#pragma once

#include <set>

#include "forwarding_file_system.h"

namespace tervane {

// Opens, reads, claims, identifies and follows links through the real file system. Creating a file
// gives an output that takes every byte and keeps none, and fails like a real creation where a name
// is taken (unless the preview removed it), and claiming such a file always succeeds; renaming,
// replacing and removing do nothing and succeed. Failures of writing steps cannot be foreseen.
class DryRunFileSystem : public ForwardingFileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& real) : ForwardingFileSystem(real) {}

  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override;
  FsStatus CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override;
  FsStatus Rename(const std::string& from, const std::string& to) override;
  FsStatus Remove(const std::string& path) override;
  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override;

 private:
  std::set<std::string> removed_;  // names a run would have freed
  std::set<std::string> created_;  // and the files it would have made
};

}  // namespace tervane

// A file system for previewing a run: it reads for real and writes nothing, so a run on it reports
// exactly what it would do to the file while the disk stays untouched.
#pragma once

#include <set>

#include "forwarding_file_system.h"

namespace tervane {

// Opens, reads, claims, identifies and follows links through the real file system. Creating a file
// gives an output that takes every byte and keeps none, and fails like a real creation where a name
// is taken (unless the preview removed it), and claiming such a file, or what a replace would have
// put at a name, always succeeds. Each writing step succeeds without writing where the real file
// system's checks (CanTakeName, CanHold, CanKeepOwner) say the run could take it, and fails with
// their message otherwise: creating a file in a folder this user cannot write; flushing a new file
// for which the disk has no room; moving aside or replacing what this user may not move. Other
// failures of writing steps (a disk that fails, another program holding a file meanwhile) cannot be
// foreseen.
class DryRunFileSystem : public ForwardingFileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& real) : ForwardingFileSystem(real) {}

  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override;
  FsStatus CreateNew(const std::string& path, bool /*encrypted*/,
                     std::unique_ptr<OutputFile>& file) override;
  FsStatus Rename(const std::string& from, const std::string& to) override;
  FsStatus Remove(const std::string& path) override;
  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override;
  // The preview made no file to give an owner; CanKeepOwner told what it can.
  FsStatus GiveOwner(const std::string&, const std::string&) override { return FsStatus::Ok(); }

 private:
  std::set<std::string> removed_;  // names a run would have freed
  std::set<std::string> created_;  // and the files it would have made
};

}  // namespace tervane

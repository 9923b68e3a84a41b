// A file system for previewing a run: it reads for real and writes nothing, so a run on it reports
// exactly what it would do to the file while the disk stays untouched.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "forwarding_file_system.h"

namespace tervane {

// Opens, reads, claims, holds, identifies and follows links through the real file system, as the
// disk would stand after the run's own steps: a name the run would have removed or renamed away
// holds nothing, and a name it would have renamed a file to holds that file, so that the preview
// repairs what a cut-off run left as the run does. Creating a file gives an output that takes
// every byte and keeps none, and fails like a real creation where a name is taken (unless the
// preview freed it), and claiming such a file, or what a replace would have put at a name, always
// succeeds. Each writing step succeeds without writing where the real file system's checks
// (CanTakeName, CanHold, CanKeepOwner) say the run could take it, and fails with their message
// otherwise: creating a file in a folder this user cannot write; flushing a new file for which
// the disk has no room; moving aside or replacing what this user may not move. Other failures of
// writing steps (a disk that fails, another program holding a file meanwhile) cannot be foreseen.
class DryRunFileSystem : public ForwardingFileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& real) : ForwardingFileSystem(real) {}

  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override;
  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override;
  FsStatus CreateNew(const std::string& path, bool /*encrypted*/,
                     std::unique_ptr<OutputFile>& file) override;
  FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) override;
  FsStatus HoldForSwap(const std::string& path, std::unique_ptr<InputFile>& held) override;
  FsStatus ResolveLink(const std::string& path, std::string& target) override;
  FsStatus Rename(const std::string& from, const std::string& to) override;
  FsStatus Remove(const std::string& path) override;
  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override;
  FsStatus CanKeepOwner(const std::string& path) override;
  // The preview made no file to give an owner; CanKeepOwner told what it can.
  FsStatus GiveOwner(const std::string&, const std::string&) override { return FsStatus::Ok(); }

 private:
  // The real name of the file that would stand at path, or nothing where none would.
  std::optional<std::string> RealName(const std::string& path) const;

  // The names whose file the run would have changed: each holds the real name of the file that
  // would stand there, or nothing.
  std::map<std::string, std::optional<std::string>> moved_;
  std::set<std::string> created_;  // and the files it would have made
};

}  // namespace tervane

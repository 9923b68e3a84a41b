// Whether a run changed anything on disk: a file system that passes every call on and notes each
// writing step that succeeded. Over the preview's file system it tells what a run would change.
#pragma once

#include <string>

#include "forwarding_file_system.h"

namespace tervane::cli {

class ChangeWatch final : public ForwardingFileSystem {
 public:
  explicit ChangeWatch(FileSystem& next) : ForwardingFileSystem(next) {}

  // Whether a file or folder was made, renamed, removed or replaced. A run makes its temporary file
  // only at the first line that differs, and repairs what a cut-off run left by the same steps.
  bool Changed() const { return changed_; }

  FsStatus CreateNew(const std::string& path, bool encrypted,
                     std::unique_ptr<OutputFile>& file) override {
    return Noted(ForwardingFileSystem::CreateNew(path, encrypted, file));
  }
  FsStatus CreateFolder(const std::string& path) override {
    return Noted(ForwardingFileSystem::CreateFolder(path));
  }
  FsStatus RemoveFolder(const std::string& path) override {
    return Noted(ForwardingFileSystem::RemoveFolder(path));
  }
  FsStatus Rename(const std::string& from, const std::string& to) override {
    return Noted(ForwardingFileSystem::Rename(from, to));
  }
  FsStatus Remove(const std::string& path) override {
    return Noted(ForwardingFileSystem::Remove(path));
  }
  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override {
    return Noted(ForwardingFileSystem::Replace(path, replacement, backup));
  }

 private:
  FsStatus Noted(FsStatus status) {
    if (status.ok()) changed_ = true;
    return status;
  }

  bool changed_ = false;
};

}  // namespace tervane::cli

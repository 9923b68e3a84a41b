// A file system that passes every call on to another one: the base of those that change only a
// few steps (the preview's, the tests' faulty one, the benchmark's timing one).
#pragma once

#include <memory>
#include <string>

#include "file_system.h"

namespace tervane {

// Each override hands its arguments and the returned status through unchanged, so a derived class
// overrides just the steps it alters. Calls that the wrapped file system makes on itself do not
// come back through those overrides.
class ForwardingFileSystem : public FileSystem {
 public:
  // Keeps a reference without owning it: next must outlive this object.
  explicit ForwardingFileSystem(FileSystem& next) : next_(next) {}
  // Passes calls on to a file system of its own.
  explicit ForwardingFileSystem(std::unique_ptr<FileSystem> owned)
      : owned_(std::move(owned)), next_(*owned_) {}

  // The file handed out is the wrapped file system's own object, so its reads bypass this class;
  // to change them, an override must wrap that object too.
  FsStatus OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override {
    return next_.OpenRead(path, file);
  }
  FsStatus LockRuns(const std::string& path, std::unique_ptr<RunLock>& lock,
                    FileInfo& locked) override {
    return next_.LockRuns(path, lock, locked);
  }
  void PauseBeforeRetry() override { next_.PauseBeforeRetry(); }
  std::chrono::steady_clock::time_point Now() override { return next_.Now(); }
  FsStatus CreateNew(const std::string& path, bool encrypted,
                     std::unique_ptr<OutputFile>& file) override {
    return next_.CreateNew(path, encrypted, file);
  }
  FsStatus Identify(const std::string& path, std::optional<FileInfo>& info) override {
    return next_.Identify(path, info);
  }
  FsStatus ResolveLink(const std::string& path, std::string& target) override {
    return next_.ResolveLink(path, target);
  }
  FsStatus HoldForSwap(const std::string& path, std::unique_ptr<InputFile>& held) override {
    return next_.HoldForSwap(path, held);
  }
  FsStatus ListFolder(const std::string& path, std::vector<std::string>& names) override {
    return next_.ListFolder(path, names);
  }
  FsStatus Rename(const std::string& from, const std::string& to) override {
    return next_.Rename(from, to);
  }
  FsStatus Remove(const std::string& path) override { return next_.Remove(path); }
  FsStatus Replace(const std::string& path, const std::string& replacement,
                   const std::string& backup) override {
    return next_.Replace(path, replacement, backup);
  }
  FsStatus CanKeepOwner(const std::string& path) override { return next_.CanKeepOwner(path); }
  FsStatus GiveOwner(const std::string& path, const std::string& replacement) override {
    return next_.GiveOwner(path, replacement);
  }
  FsStatus CanTakeName(const std::string& path) override { return next_.CanTakeName(path); }
  FsStatus CanHold(const std::string& path, std::uint64_t size) override {
    return next_.CanHold(path, size);
  }

 protected:
  // For overrides that still need the real step: calling the same method on this object would
  // enter the override again.
  FileSystem& next() { return next_; }

 private:
  // Must stay declared before next_: members are initialised in declaration order, and next_ binds
  // to *owned_. Stays null where the caller keeps ownership.
  std::unique_ptr<FileSystem> owned_;
  FileSystem& next_;
};

}  // namespace tervane

// The swap that ends a run: the file becomes its backup and the new content takes its name, with
// the undo of a run that fails before or inside it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "file_names.h"
#include "file_system.h"
#include "progress_sink.h"
#include "retrying_file_system.h"

namespace tervane {

// Owns the run's temporary file (the new content until it takes the file's name) and the old
// backup while it steps aside, so that a failed run removes the one and puts the other back. Works
// at the names it is given: the claimed file, its backup and their work names.
class Swap {
 public:
  Swap(RetryingFileSystem& fs, ProgressSink& progress, std::string file, std::string backup,
       WorkNames names)
      : fs_(fs),
        progress_(progress),
        file_(std::move(file)),
        backup_(std::move(backup)),
        names_(std::move(names)) {}
  Swap(const Swap&) = delete;
  Swap& operator=(const Swap&) = delete;

  // Creates the temporary file for the new content, encrypted where the content comes from an
  // encrypted file. Fails as FileSystem::CreateNew does.
  FsStatus CreateTemp(bool encrypted, std::unique_ptr<OutputFile>& file);

  // The file becomes the backup and the temporary file takes its name, unless another program
  // changed or replaced the file, or the backup (when backup_as_read is given, the source), since
  // they were read. Every try holds the file (FileSystem::HoldForSwap) from its last look through
  // the swap: it checks through that hold that the file is still the one read (and, where
  // check_content is given, reads its content through it; the first try's look comes before the
  // last safe point). After the swap, under its claim on the new content at the name, it looks
  // once more at the old file through the hold: where another program wrote it meanwhile (only
  // POSIX lets one) or put its own file at the name, the swap is put back and the run ends as
  // changed meanwhile. Where another program holds the file, the swap waits for it. Throws
  // RunFailure, with where the file is when the system left it under the backup name; lets a stop
  // from the sink through until the file has its new content.
  void SwapIn(const FileInfo& file_as_read, const std::optional<FileInfo>& backup_as_read,
              const std::function<void(InputFile& held)>& check_content);

  // Removes the temporary file and puts the old backup back; the caller closes its files first.
  // What cannot be removed is named in a log line; what cannot be put back, by aside_left().
  void Undo();

  // Whether the old backup stands aside still, under its work name (names.aside).
  bool aside_left() const { return aside_made_; }

 private:
  // Removes the old backup set aside once the new content holds the name; names it in the log when
  // it cannot.
  void RemoveAside();
  // Holds the file at the name for the swap (FileSystem::HoldForSwap) and looks through the hold
  // that it is still the one read (looked: what it is now) and, with check_content, that its
  // content is too. Throws RunFailure where it changed; fails as HoldForSwap does.
  FsStatus HoldAndLook(const FileInfo& file_as_read,
                       const std::function<void(InputFile& held)>& check_content,
                       std::unique_ptr<InputFile>& held, FileInfo& looked);
  // ReplaceFileW left the file (as held: file) under the backup name: gives it its name back. Fails
  // as Rename does: kAlreadyExists where another program put a file at the name meanwhile.
  FsStatus PutBackHalfSwapped(const FileInfo& file);
  // Whether what stands at the backup name after the swap is another program's file rather than
  // file as held: the held file written since that look, or left without a name by another file
  // put at the name.
  // Where only its time moved, check_content (where given) tells whether it was written.
  bool BackupIsAnotherProgramsFile(const FileInfo& file, InputFile& held,
                                   const std::function<void(InputFile& held)>& check_content);
  // What stands at the backup name after the swap is another program's: the old file, written
  // after the last look, or the file that program put at the name. Gives it its name back, over
  // the new content made from what the file held before. Throws RunFailure.
  [[noreturn]] void PutBackWrittenFile();
  // Claims the file at the name (the new content, or another run's by now), waiting up to
  // kRunWait while another run holds it; a stop ends the wait, not the run. Fails as LockRuns does,
  // with kBusy or kNotFound at the deadline or the stop.
  FsStatus AwaitClaimOnNewFile(FileInfo& locked);

  RetryingFileSystem& fs_;
  ProgressSink& progress_;
  const std::string file_;
  const std::string backup_;
  const WorkNames names_;
  bool temp_made_ = false;   // names.temp holds the new content
  bool aside_made_ = false;  // names.aside holds the old backup
  FileInfo aside_;           // the old backup, as it stepped aside
  // The new content's own claim, taken as it takes the file's name: a run that finds it there waits
  // until this run has cleaned up.
  std::unique_ptr<RunLock> new_file_lock_;
};

}  // namespace tervane

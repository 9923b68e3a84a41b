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
#include "kept_copies.h"
#include "progress_sink.h"
#include "retrying_file_system.h"

namespace tervane {

// Owns the run's temporary file (the new content until it takes the file's name) and the old
// backup while it steps aside, so that a failed run removes the one and puts the other back. Works
// at the names it is given: the claimed file, its backup and their work names. The old backup,
// once replaced, goes to kept (kept_copies.h), or, where kept is null (a restore, whose old backup
// is the file's content by then), is removed.
class Swap {
 public:
  Swap(RetryingFileSystem& fs, ProgressSink& progress, std::string file, std::string backup,
       WorkNames names, KeptCopies* kept)
      : fs_(fs),
        progress_(progress),
        file_(std::move(file)),
        backup_(std::move(backup)),
        names_(std::move(names)),
        kept_(kept) {}
  Swap(const Swap&) = delete;
  Swap& operator=(const Swap&) = delete;

  // Creates the temporary file for the new content, encrypted where the content comes from an
  // encrypted file. Fails as FileSystem::CreateNew does.
  FsStatus CreateTemp(bool encrypted, std::unique_ptr<OutputFile>& file);

  // The file becomes the backup and the temporary file takes its name, unless another program
  // changed or replaced the file, or the backup (when backup_as_read is given, the source), since
  // they were read. Where another program holds the file, the swap waits for it, and checks before
  // every try that the file is still the one read (and, where check_content is given, after a
  // wait, that its content is too). Where an old backup is to be kept, its folder is made ready
  // first, and the run fails there with nothing changed if it cannot be. Throws RunFailure, with
  // where the file is when the system left it under the backup name; lets a stop from the sink
  // through until the file has its new content.
  void SwapIn(const FileInfo& file_as_read, const std::optional<FileInfo>& backup_as_read,
              const std::function<void()>& check_content);

  // Where nothing stands at the file's name (a restore of a file that is gone): the temporary file
  // takes the name. Throws RunFailure; where a file appeared there meanwhile, it is left as it is.
  void MoveInAtFreeName();

  // Removes the temporary file and puts the old backup back; the caller closes its files first.
  // What cannot be removed is named in a log line; what cannot be put back, by aside_left().
  void Undo();

  // Whether the old backup stands aside still, under its work name (names.aside).
  bool aside_left() const { return aside_made_; }

 private:
  // Keeps (or removes) the old backup set aside once the new content holds the name; names it in
  // the log when it cannot.
  void RemoveAside();
  // ReplaceFileW left the file under the backup name: gives it its name back. False when it cannot.
  bool PutBackHalfSwapped();
  // Claims the file at the name (the new content, or another run's by now), waiting up to
  // kRunWait while another run holds it; a stop ends the wait, not the run. Fails as LockRuns does,
  // with kBusy or kNotFound at the deadline or the stop.
  FsStatus AwaitClaimOnNewFile(FileInfo& locked);

  RetryingFileSystem& fs_;
  ProgressSink& progress_;
  const std::string file_;
  const std::string backup_;
  const WorkNames names_;
  KeptCopies* const kept_;
  bool temp_made_ = false;   // names.temp holds the new content
  bool aside_made_ = false;  // names.aside holds the old backup
  FileInfo aside_;           // the old backup, as it stepped aside
  // The new content's own claim, taken as it takes the file's name: a run that finds it there waits
  // until this run has cleaned up.
  std::unique_ptr<RunLock> new_file_lock_;
};

}  // namespace tervane

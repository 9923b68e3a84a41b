// The swap that ends a run: the file becomes its backup and the new content takes its name.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "file_system.h"
#include "progress_sink.h"
#include "retrying_file_system.h"
#include "run_files.h"

namespace tervane {

// Swaps the run's new content in at the names of files, moving files through its states (see
// run_files.h); a failed run's undo is files' rollback.
class Swap {
 public:
  // Works through the file system and sink of files.
  explicit Swap(RunFiles& files) : fs_(files.fs()), progress_(files.progress()), files_(files) {}
  Swap(const Swap&) = delete;
  Swap& operator=(const Swap&) = delete;

  // The file becomes the backup and the temporary file takes its name, unless another program
  // changed or replaced the file, or the backup (when backup_as_read is given, the source), since
  // they were read. Where another program holds the file, the swap waits for it, and checks before
  // every try that the file is still the one read (and, where check_content is given, after a
  // wait, that its content is too). Throws RunFailure, with where the file is when the system left
  // it under the backup name; lets a stop from the sink through until the file has its new content.
  void SwapIn(const FileInfo& file_as_read, const std::optional<FileInfo>& backup_as_read,
              const std::function<void()>& check_content);

 private:
  // Replace left the file under the backup name (Windows' 1177): gives it its name back, or throws
  // RunFailure with where it is.
  void PutBackHalfSwapped(const FsStatus& swapped);
  // Removes the old backup set aside once the new content holds the name; names it in the log when
  // it cannot.
  void RemoveAside();
  // Claims the file at the name (the new content, or another run's by now), waiting up to
  // kRunWait while another run holds it; a stop ends the wait, not the run. Fails as LockRuns does,
  // with kBusy or kNotFound at the deadline or the stop.
  FsStatus AwaitClaimOnNewFile(FileInfo& locked);

  RetryingFileSystem& fs_;
  ProgressSink& progress_;
  RunFiles& files_;
  // The new content's own claim, taken as it takes the file's name: a run that finds it there waits
  // until this run has cleaned up.
  std::unique_ptr<RunLock> new_file_lock_;
};

}  // namespace tervane

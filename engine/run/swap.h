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

 private:
  // Holds the file at the name for the swap (FileSystem::HoldForSwap) and looks through the hold
  // that it is still the one read (looked: what it is now) and, with check_content, that its
  // content is too. Throws RunFailure where it changed; fails as HoldForSwap does.
  FsStatus HoldAndLook(const FileInfo& file_as_read,
                       const std::function<void(InputFile& held)>& check_content,
                       std::unique_ptr<InputFile>& held, FileInfo& looked);
  // Replace left the file (as held: file) under the backup name (Windows' 1177): gives it its name
  // back, or throws RunFailure with where it is, or, where another program put a file at the free
  // name meanwhile, as changed meanwhile.
  void PutBackHalfSwapped(const FsStatus& swapped, const FileInfo& file);
  // Whether what stands at the backup name after the swap is another program's file rather than
  // file as held: the held file written since that look, or left without a name by another file
  // put at the name. Where only its time moved, check_content (where given) tells whether it was
  // written.
  bool BackupIsAnotherProgramsFile(const FileInfo& file, InputFile& held,
                                   const std::function<void(InputFile& held)>& check_content);
  // What stands at the backup name after the swap is another program's: gives it its name back,
  // over the new content (new_content, as it stood), made from what the file held before. Throws
  // RunFailure.
  [[noreturn]] void PutBackWrittenFile(const FileInfo& new_content);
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

#include "kept_copies.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "file_names.h"
#include "run_failure.h"
#include "run_texts.h"

namespace tervane {

namespace {

constexpr std::string_view kFolderSuffix = " backups";
constexpr std::string_view kCopyExtension = ".bak";
// A copy's number has at least this many digits, so that Explorer's order by name is the order
// in which copies were kept.
constexpr std::size_t kNumberDigits = 4;
// Any number of this many digits fits 64 bits.
constexpr std::size_t kMaxNumberDigits = 18;
// " YYYY-MM-DD HH.MM.SS", the time part of a copy's name after its number.
constexpr std::string_view kTimePattern = " dddd-dd-dd dd.dd.dd";
// Two runs on files that share the folder (world.scp and world.cfg) may take one number at the
// same moment: the later one takes the next.
constexpr int kNumberTries = 8;
// The ending of the folder's work name, in place of the temporary file's.
constexpr std::string_view kWorkFolderEnding = ".new";
constexpr std::size_t kCopyBlock = 1 << 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of a kept copy's name, or nothing where name is no kept copy's.
std::optional<std::uint64_t> CopyNumber(std::string_view name) {
  std::size_t digits = 0;
  while (digits < name.size() && IsDigit(name[digits])) ++digits;
  if (digits < kNumberDigits || digits > kMaxNumberDigits) return std::nullopt;
  const std::string_view rest = name.substr(digits);
  if (rest.size() != kTimePattern.size() + kCopyExtension.size() ||
      rest.substr(kTimePattern.size()) != kCopyExtension) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kTimePattern.size(); ++i) {
    if (kTimePattern[i] == 'd' ? !IsDigit(rest[i]) : rest[i] != kTimePattern[i]) {
      return std::nullopt;
    }
  }
  std::uint64_t number = 0;
  for (const char c : name.substr(0, digits)) number = number * 10 + static_cast<unsigned>(c - '0');
  return number;
}

// The name of copy number, kept now: "0001 2026-12-18 05.10.33.bak".
std::string CopyName(std::uint64_t number) {
  return Padded(number, kNumberDigits) + ' ' + LocalTimeInName() + std::string(kCopyExtension);
}

std::string FolderPrefix(std::string_view folder) {
  return std::string(folder) + FolderSeparators().front();
}

// The work name of file's temporary file with ending in place of its own: "~tervane-….new".
std::string WorkNameEnding(const std::string& file, std::string_view ending) {
  std::string name = WorkNamesFor(file).temp;
  return name.substr(0, name.rfind('.')) + std::string(ending);
}

// Reads from file until buffer is full or the file ends; got: how many bytes it holds.
FsStatus ReadFull(InputFile& file, std::vector<char>& buffer, std::size_t& got) {
  got = 0;
  for (std::size_t part = 1; part != 0 && got < buffer.size(); got += part) {
    if (FsStatus status = file.Read(buffer.data() + got, buffer.size() - got, part); !status.ok()) {
      return status;
    }
  }
  return FsStatus::Ok();
}

// The copies in folder, oldest first.
FsStatus ListFolderCopies(const std::string& folder, FileSystem& fs,
                          std::vector<KeptCopy>& copies) {
  copies.clear();
  std::optional<FileInfo> info;
  if (FsStatus status = fs.Identify(folder, info); !status.ok()) return status;
  if (!info || info->kind != FileKind::kDirectory) return FsStatus::Ok();
  const std::string prefix = FolderPrefix(folder);
  std::vector<std::string> names;
  if (FsStatus status = fs.ListFolder(prefix, names); !status.ok()) return status;
  for (std::string& name : names) {
    if (const std::optional<std::uint64_t> number = CopyNumber(name)) {
      copies.push_back({*number, name, prefix + name});
    }
  }
  std::sort(copies.begin(), copies.end(), [](const KeptCopy& a, const KeptCopy& b) {
    return a.number != b.number ? a.number < b.number : a.name < b.name;
  });
  return FsStatus::Ok();
}

}  // namespace

FsStatus SameContent(const std::string& a, const std::string& b, FileSystem& fs, bool& same) {
  same = false;
  std::unique_ptr<InputFile> first, second;
  if (FsStatus status = fs.OpenRead(a, first); !status.ok()) return status;
  if (FsStatus status = fs.OpenRead(b, second); !status.ok()) return status;
  std::vector<char> block(kCopyBlock), other(kCopyBlock);
  for (;;) {
    std::size_t got = 0, other_got = 0;
    if (FsStatus status = ReadFull(*first, block, got); !status.ok()) return status;
    if (FsStatus status = ReadFull(*second, other, other_got); !status.ok()) return status;
    if (got != other_got || !std::equal(block.data(), block.data() + got, other.data())) {
      return FsStatus::Ok();
    }
    if (got < block.size()) break;
  }
  same = true;
  return FsStatus::Ok();
}

std::string Padded(std::uint64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string KeptFolder(std::string_view file) {
  std::string folder, base_name;
  SplitPath(file, folder, base_name);
  return folder + base_name + std::string(kFolderSuffix);
}

FsStatus ListKeptCopies(const std::string& path, FileSystem& fs, std::vector<KeptCopy>& copies) {
  std::string file;
  std::optional<FileInfo> info;
  // A save that is gone still has its copies, beside where it stood.
  if (FsStatus status = fs.Identify(path, info); !status.ok()) return status;
  if (!info) {
    file = path;
  } else if (FsStatus status = fs.ResolveLink(path, file); !status.ok()) {
    return status;
  }
  return ListFolderCopies(KeptFolder(file), fs, copies);
}

FsStatus FindKeptCopy(const std::string& path, std::string_view which, FileSystem& fs,
                      KeptCopy& copy) {
  std::vector<KeptCopy> copies;
  if (FsStatus status = ListKeptCopies(path, fs, copies); !status.ok()) return status;
  const bool by_number = !which.empty() && which.size() <= kMaxNumberDigits &&
                         std::all_of(which.begin(), which.end(), IsDigit);
  std::uint64_t number = 0;
  for (const char c : which) number = by_number ? number * 10 + static_cast<unsigned>(c - '0') : 0;
  for (const KeptCopy& candidate : copies) {
    if (by_number ? candidate.number == number : candidate.name == which) {
      copy = candidate;
      return FsStatus::Ok();
    }
  }
  return FsStatus::Fail(FsErrc::kNotFound, std::string(which));
}

KeptCopies::KeptCopies(FileSystem& fs, const std::string& file)
    : fs_(fs),
      folder_(KeptFolder(file)),
      work_folder_(WorkNameEnding(file, kWorkFolderEnding)),
      work_copy_(InFolderOf(FolderPrefix(folder_), WorkNamesFor(file).temp)) {}

void KeptCopies::Prepare() {
  std::optional<FileInfo> info;
  ThrowIfFailed(fs_.Identify(folder_, info), kCannotKeep);
  if (!info) {
    // Made only once a copy goes in, so that a run that fails leaves no folder behind.
    ThrowIfFailed(fs_.CanTakeName(folder_), kCannotKeep);
  } else if (info->kind != FileKind::kDirectory) {
    throw RunFailure{kCannotKeep, std::string(kNotAFolder)};
  } else {
    ThrowIfFailed(fs_.CanTakeName(FolderPrefix(folder_) + CopyName(1)), kCannotKeep);
  }
}

FsStatus KeptCopies::MakeFolder() {
  for (int tries = 0;; ++tries) {
    std::optional<FileInfo> info;
    if (FsStatus status = fs_.Identify(folder_, info); !status.ok()) return status;
    if (info) {
      if (info->kind == FileKind::kDirectory) return FsStatus::Ok();
      return FsStatus::Fail(FsErrc::kNotRegularFile, std::string(kNotAFolder));
    }
    // A work folder that a keep cut off while making it left may be half made: it is never
    // listed, only removed.
    if (FsStatus status = RemoveIfThere(work_folder_, FileKind::kDirectory); !status.ok()) {
      return status;
    }
    if (FsStatus status = fs_.CreateFolder(work_folder_); !status.ok()) return status;
    FsStatus named = fs_.Rename(work_folder_, folder_);
    if (named.ok()) return named;
    static_cast<void>(fs_.RemoveFolder(work_folder_));
    // Made meanwhile by a run on a file that shares the folder: looked at again.
    if (named.errc != FsErrc::kAlreadyExists || tries == 1) return named;
  }
}

FsStatus KeptCopies::RemoveIfThere(const std::string& path, FileKind kind) {
  std::optional<FileInfo> info;
  if (FsStatus status = fs_.Identify(path, info); !status.ok() || !info) return status;
  return kind == FileKind::kDirectory ? fs_.RemoveFolder(path) : fs_.Remove(path);
}

FsStatus KeptCopies::TakeNumber(const std::string& from, std::uint64_t number, std::string& kept) {
  FsStatus moved;
  for (int tries = 0; tries < kNumberTries; ++tries, ++number) {
    kept = FolderPrefix(folder_) + CopyName(number);
    moved = fs_.Rename(from, kept);
    if (moved.errc != FsErrc::kAlreadyExists) break;
  }
  return moved;
}

FsStatus KeptCopies::CopyToWorkName(const std::string& from) {
  std::unique_ptr<InputFile> input;
  FileInfo info;
  if (FsStatus status = fs_.OpenRead(from, input); !status.ok()) return status;
  if (FsStatus status = input->Describe(info); !status.ok()) return status;
  std::unique_ptr<OutputFile> output;
  if (FsStatus status = fs_.CreateNew(work_copy_, info.encrypted, output); !status.ok()) {
    return status;
  }
  std::vector<char> block(kCopyBlock);
  for (;;) {
    std::size_t got = 0;
    if (FsStatus status = input->Read(block.data(), block.size(), got); !status.ok()) return status;
    if (got == 0) break;
    if (FsStatus status = output->Write(block.data(), got); !status.ok()) return status;
  }
  return output->Commit();
}

FsStatus KeptCopies::Keep(const std::string& from, std::string& kept) {
  if (FsStatus status = MakeFolder(); !status.ok()) return status;
  // Left by a keep cut off while copying: perhaps only part of the content.
  if (FsStatus status = RemoveIfThere(work_copy_, FileKind::kRegular); !status.ok()) return status;
  std::vector<KeptCopy> copies;
  if (FsStatus status = ListFolderCopies(folder_, fs_, copies); !status.ok()) return status;
  const std::uint64_t number = copies.empty() ? 1 : copies.back().number + 1;
  FsStatus moved = TakeNumber(from, number, kept);
  if (moved.errc == FsErrc::kNoHardLinks) {
    if (FsStatus status = CopyToWorkName(from); !status.ok()) return status;
    moved = TakeNumber(work_copy_, number, kept);
    if (!moved.ok()) {
      static_cast<void>(fs_.Remove(work_copy_));
      return moved;
    }
    // Kept twice until its old name goes: FindKept knows that state.
    moved = fs_.Remove(from);
  }
  if (!moved.ok()) return moved;
  RemoveBeyondBound();
  return FsStatus::Ok();
}

FsStatus KeptCopies::FindKept(const std::string& path, const FileInfo& file,
                              std::optional<std::string>& kept) {
  kept.reset();
  std::vector<KeptCopy> copies;
  if (FsStatus status = ListFolderCopies(folder_, fs_, copies); !status.ok()) return status;
  for (const KeptCopy& copy : copies) {
    std::optional<FileInfo> info;
    if (FsStatus status = fs_.Identify(copy.path, info); !status.ok()) return status;
    if (info && info->SameFileAs(file)) {
      kept = copy.path;
      return FsStatus::Ok();
    }
  }
  if (copies.empty()) return FsStatus::Ok();
  // A copy made where a move could not be is the newest, and is read only where it might match.
  const KeptCopy& newest = copies.back();
  std::optional<FileInfo> info;
  if (FsStatus status = fs_.Identify(newest.path, info); !status.ok()) return status;
  if (!info || info->kind != FileKind::kRegular || info->size != file.size) return FsStatus::Ok();
  bool same = false;
  if (FsStatus status = SameContent(path, newest.path, fs_, same); !status.ok()) return status;
  if (same) kept = newest.path;
  return FsStatus::Ok();
}

void KeptCopies::RemoveBeyondBound() {
  std::vector<KeptCopy> copies;
  if (!ListFolderCopies(folder_, fs_, copies).ok() || copies.size() <= kKeptNewest + 1) return;
  // The first stays: it is the original. A copy that cannot be removed now is tried again at the
  // next keep.
  for (std::size_t i = 1; i + kKeptNewest < copies.size(); ++i) {
    static_cast<void>(fs_.Remove(copies[i].path));
  }
}

}  // namespace tervane

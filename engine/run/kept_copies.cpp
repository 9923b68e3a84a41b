#include "kept_copies.h"

#include <algorithm>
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
    FsStatus made = fs_.CreateFolder(folder_);
    // Made meanwhile by a run on a file that shares the folder: looked at again.
    if (made.errc != FsErrc::kAlreadyExists || tries == 1) return made;
  }
}

FsStatus KeptCopies::Keep(const std::string& from, std::string& kept) {
  if (FsStatus status = MakeFolder(); !status.ok()) return status;
  std::vector<KeptCopy> copies;
  if (FsStatus status = ListFolderCopies(folder_, fs_, copies); !status.ok()) return status;
  std::uint64_t number = copies.empty() ? 1 : copies.back().number + 1;
  FsStatus moved;
  for (int tries = 0; tries < kNumberTries; ++tries, ++number) {
    kept = FolderPrefix(folder_) + CopyName(number);
    moved = fs_.Rename(from, kept);
    if (moved.errc != FsErrc::kAlreadyExists) break;
  }
  if (!moved.ok()) return moved;
  RemoveBeyondBound();
  return FsStatus::Ok();
}

FsStatus KeptCopies::FindSecondName(const FileInfo& file, std::optional<std::string>& kept) {
  kept.reset();
  std::vector<KeptCopy> copies;
  if (FsStatus status = ListFolderCopies(folder_, fs_, copies); !status.ok()) return status;
  for (const KeptCopy& copy : copies) {
    std::optional<FileInfo> info;
    if (FsStatus status = fs_.Identify(copy.path, info); !status.ok()) return status;
    if (info && info->SameFileAs(file)) {
      kept = copy.path;
      break;
    }
  }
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

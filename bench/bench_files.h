// File helpers of the benchmark. Failures throw std::system_error (ThrowSystemError) with the path
// and the system's reason.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "handles_posix.h"

namespace tervane::bench {

// Writes bytes in large blocks to a file it creates or truncates, and closes it.
class BlockFileWriter {
 public:
  explicit BlockFileWriter(const std::string& path);
  // Appends bytes; they reach the file when the block is full or at Close().
  void Append(std::string_view bytes);
  // Writes what is buffered and closes the file.
  void Close();

 private:
  void Flush();

  std::string path_;
  UniqueFd fd_;
  std::string block_;
};

// Copies a file's bytes to a new file (replacing one that is there).
void CopyFile(const std::string& from, const std::string& to);

// Compares two files byte for byte. Returns -1 when they are equal, else the offset of the first
// byte that differs (or the shorter file's size).
std::int64_t FirstDifference(const std::string& a, const std::string& b);

// A new empty folder under parent (the system's temporary folder when parent is empty), removed
// with everything in it at the end unless kept.
class TempFolder {
 public:
  explicit TempFolder(const std::string& parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

}  // namespace tervane::bench

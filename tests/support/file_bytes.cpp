/*
 * Turns either kind of path into one filesystem path, so that one reader and one writer serve both
 * and report failures alike.
 */
#include "file_bytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tervane::test {

namespace fs = std::filesystem;

namespace {

// Through char8_t the bytes are taken as UTF-8 rather than in the system's narrow encoding.
fs::path FromUtf8(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Named(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  // An unopened file yields no bytes, as an empty one does; is_open tells them apart.
  if (!in.is_open() || in.bad()) throw std::runtime_error("cannot read " + Named(path));
  return bytes;
}

void Write(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so a failed last write shows in the check below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + Named(path));
}

}  // namespace

std::string ReadBytes(const std::string& utf8_path) { return Read(FromUtf8(utf8_path)); }

std::string ReadBytes(const std::wstring& path) { return Read(path); }

void WriteBytes(const std::string& utf8_path, std::string_view bytes) {
  Write(FromUtf8(utf8_path), bytes);
}

void WriteBytes(const std::wstring& path, std::string_view bytes) { Write(path, bytes); }

}  // namespace tervane::test

// Whole-file reads and writes for tests, byte for byte (no line-break translation). Paths are
// UTF-8, which the engine takes, or UTF-16, which Win32 calls take. A file that cannot be read or
// written throws std::runtime_error naming it, which fails the test that asked.
#pragma once

#include <string>
#include <string_view>

namespace tervane::test {

// The bytes of a file.
std::string ReadBytes(const std::string& utf8_path);
std::string ReadBytes(const std::wstring& path);

// Writes bytes to a file, which it creates or empties first.
void WriteBytes(const std::string& utf8_path, std::string_view bytes);
void WriteBytes(const std::wstring& path, std::string_view bytes);

}  // namespace tervane::test

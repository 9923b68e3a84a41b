#include <windows.h>

#include <algorithm>

#include "command_line.h"
#include "file_patterns.h"
#include "handles_win.h"
#include "utf16_win.h"

namespace tervane::cli {

namespace {

bool IsWildcard(wchar_t c) { return c == L'*' || c == L'?'; }

// Whether two characters of a name are the same to the file system, which ignores case.
bool SameCharacter(wchar_t a, wchar_t b) {
  return a == b || ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// Whether name matches pattern, * standing for any run of characters and ? for one; a pattern
// that ends in ".*" also matches a name without a dot, as Windows' own matching does.
// FindFirstFileExW matches the short 8.3 names too (world.scpx as WORLD~1.SCP for *.scp): a file
// that only its short name matches is no match here.
bool NameMatches(std::wstring_view name, std::wstring_view pattern) {
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
      name.find(L'.') == std::wstring_view::npos &&
      NameMatches(name, pattern.substr(0, pattern.size() - 2))) {
    return true;
  }
  // The classic greedy match with one point to go back to: the last * seen.
  std::size_t n = 0, p = 0;
  std::size_t star = std::wstring_view::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || SameCharacter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

bool NameBefore(const std::wstring& a, const std::wstring& b) {
  const int order = ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                           static_cast<int>(b.size()), TRUE);
  return order == CSTR_LESS_THAN || (order == CSTR_EQUAL && a < b);
}

// The files that pattern (UTF-16, its wildcards in its last part) names, with its folder part.
std::vector<std::wstring> Expand(const std::wstring& pattern) {
  const std::size_t name_at = pattern.find_last_of(L"\\/:") + 1;  // npos + 1 is 0
  const std::wstring_view name_pattern = std::wstring_view(pattern).substr(name_at);
  std::vector<std::wstring> names;
  if (std::any_of(pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(name_at),
                  IsWildcard)) {
    return names;  // wildcards in a folder's name: Windows' search takes them in the last part only
  }
  WIN32_FIND_DATAW found{};
  UniqueFind search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, 0));
  if (!search) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        NameMatches(name, name_pattern)) {
      names.emplace_back(name);
    }
  } while (::FindNextFileW(search.get(), &found));
  std::sort(names.begin(), names.end(), NameBefore);
  for (std::wstring& name : names) name.insert(0, pattern, 0, name_at);
  return names;
}

}  // namespace

std::vector<FileToRun> FilesToRun(const std::vector<std::string>& paths) {
  std::vector<FileToRun> files;
  for (const std::string& path : paths) {
    if (path == kStandardStreams || path.find_first_of("*?") == std::string::npos) {
      files.push_back({path});
      continue;
    }
    const std::vector<std::wstring> matches = Expand(Utf8ToWide(path));
    if (matches.empty()) files.push_back({path, true});
    for (const std::wstring& match : matches) files.push_back({WideToUtf8(match)});
  }
  return files;
}

}  // namespace tervane::cli

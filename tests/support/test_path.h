// How a table of test cases names a path: as typed (" ", "", a drive's path), or by a name inside
// the test's temporary folder, which exists only if the test makes it. TempFolder::Path turns it
// into the path the test uses.
#pragma once

#include <ostream>
#include <string>
#include <utility>

namespace tervane::test {

struct TestPath {
  bool in_folder = false;  // text names something inside the temporary folder
  std::string text;        // UTF-8; inside the folder, the empty name is the folder itself
};

// A path used exactly as it is typed.
inline TestPath Typed(std::string text) { return {false, std::move(text)}; }

// A name inside the test's temporary folder, sub-folders included ("absent/world.scp"); the empty
// name is the folder itself.
inline TestPath InFolder(std::string name) { return {true, std::move(name)}; }

// How a test shows its case: "<folder>", "<folder>/NAME", or the typed text in quotes.
inline void PrintTo(const TestPath& path, std::ostream* out) {
  if (!path.in_folder) {
    *out << '"' << path.text << '"';
  } else {
    *out << "<folder>" << (path.text.empty() ? "" : "/") << path.text;
  }
}

}  // namespace tervane::test

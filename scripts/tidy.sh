#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every source of the tree, as errors:
# - the Linux build's (engine, command line, tests, benchmark, fuzz targets), from the compile
#   commands of the sanitize preset, which builds all of them with clang;
# - the Windows-only ones (ui/, every *_win.cpp, the Windows tests and benchmarks), from the compile
#   commands of the windows preset: clang parses them as MinGW-w64 GCC builds them, for the MinGW
#   target and against the MinGW-w64 headers and that GCC's C++ library.
# Any finding fails. Configures those presets when they have not been; builds nothing. Takes the
# number of parallel jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-2}

bash scripts/install-packages.sh cmake ninja-build clang libclang-rt-14-dev clang-tidy googletest \
  libgtest-dev libcli11-dev nlohmann-json3-dev gettext g++-mingw-w64-x86-64-posix python3
[ -f build/sanitize/compile_commands.json ] || cmake --preset sanitize >/dev/null
[ -f build/windows/compile_commands.json ] || cmake --preset windows >/dev/null

# The Windows sources are those the Linux build does not compile; the others are checked once.
windows_only=$(python3 - <<'EOF'
import json, os
linux = {entry["file"] for entry in json.load(open("build/sanitize/compile_commands.json"))}
root = os.getcwd() + "/"
for entry in json.load(open("build/windows/compile_commands.json")):
    path = entry["file"]
    if path.startswith(root) and path.endswith(".cpp") and path not in linux:
        print(path)
EOF
)
# Clang finds the MinGW-w64 headers for its target, but not the C++ library of the Debian's
# "-posix" GCC: the same folders that GCC searches are given to it.
mingw_args=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++)
while read -r folder; do
  mingw_args+=(-extra-arg=-isystem"$folder")
done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
  sed -n '/#include <...> search starts/,/End of search list/p' | grep '/include/c++')

if [ -z "$windows_only" ]; then
  echo "No Windows-only source in build/windows/compile_commands.json." >&2
  exit 1
fi
# run-clang-tidy takes the files as patterns: each path is one, matched whole.
mapfile -t windows_patterns < <(sed 's/[.+]/\\&/g; s/.*/^&$/' <<<"$windows_only")

log=build/tidy.log
status=0
{
  run-clang-tidy -quiet -j "$jobs" -p build/sanitize "$PWD/(bench|cli|engine|fuzz|tests|ui)/" ||
    status=$?
  run-clang-tidy -quiet -j "$jobs" -p build/windows "${mingw_args[@]}" "${windows_patterns[@]}" ||
    status=$?
} >"$log" 2>&1
# clang-tidy counts the warnings of headers outside the tree that it does not show; only what it
# shows is a finding.
sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error):' | sort -u || true
if [ "$status" -ne 0 ]; then
  echo "clang-tidy found the above (whole output: $log)." >&2
  exit 1
fi
echo "clang-tidy: $(grep -c '"file"' build/sanitize/compile_commands.json) files of the Linux" \
  "build and $(wc -l <<<"$windows_only") Windows-only files, no finding."

#!/usr/bin/env bash
# Builds and runs every test and every check: the layout of the tree; the engine and the command
# line on this machine with strict warnings; the same again with AddressSanitizer and
# UndefinedBehaviorSanitizer, with a short run of each fuzz target; clang-tidy; then the Windows
# program under Wine.
# Installs the Debian packages it needs when they are missing, and prints at the end what each
# stage took and which Windows tests passed only when run a second time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++ googletest libgtest-dev libcli11-dev strace \
  clang libclang-rt-14-dev clang-tidy clang-format python3

timings=()
# What each stage took, and the Windows tests that needed a second run; shown also after a failure.
summary() {
  echo "== Time of each stage"
  printf '%s\n' "${timings[@]}"
  local second_tries=build/windows/second-tries.txt
  if [ -s "$second_tries" ]; then
    echo "== Windows tests that failed once and passed when run again:"
    sed 's/^/  /' "$second_tries"
  elif [ -f "$second_tries" ]; then
    echo "== No Windows test needed a second run."
  fi
}
trap summary EXIT
rm -f build/windows/second-tries.txt

# Runs a stage and notes how long it took.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  timings+=("$(printf '%-44s %4d s' "$name" $((SECONDS - start)))")
}

native() {
  cmake --preset native
  cmake --build --preset native -j 2
  ctest --preset native -j 2
}

sanitize() {
  cmake --preset sanitize
  cmake --build --preset sanitize -j 2
  ctest --preset sanitize -j 2
}

stage "Format (clang-format, .editorconfig)" bash scripts/check-format.sh
stage "Native build and tests" native
stage "Sanitizers: build, tests, fuzz targets" sanitize
stage "Static analysis (clang-tidy)" bash scripts/tidy.sh
stage "Windows build and tests under Wine" bash scripts/test-windows.sh
# The release: scripts/package.sh twice, in two fresh clones, compared byte for byte, and what the
# zip and the .deb hold.
stage "Release packages" bash scripts/test-package.sh

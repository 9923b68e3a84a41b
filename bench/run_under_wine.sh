#!/usr/bin/env bash
# Builds one program of the "windows" preset and runs it under Wine with the given arguments:
# run_under_wine.sh TARGET [ARGS...]. Installs what it needs; uses a virtual X display when there is
# no DISPLAY. Shared by the window benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
shift

bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest \
  libcli11-dev wine wine64 xvfb fonts-wine

source scripts/display.sh

cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 --target "$target"
source scripts/wine-env.sh
wine "build/windows/bench/$target.exe" "$@"

#!/usr/bin/env bash
# Times the program's runs in its real window under Wine: a 200,000-line save with 20,000
# replacements against the same save with none (see bench/window_bench.cpp). Builds the "windows"
# preset first; uses a virtual X display when there is no DISPLAY. Prints the times.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest \
  wine wine64 xvfb fonts-wine

source scripts/display.sh

cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 --target window_bench
source scripts/wine-env.sh
wine build/windows/bench/window_bench.exe

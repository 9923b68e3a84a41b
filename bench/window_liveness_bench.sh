#!/usr/bin/env bash
# Watches the program's window under Wine during a run of several seconds: whether the system
# counts it as not responding, and how its counter grows (see bench/window_liveness_bench.cpp).
# An argument sets the number of matching lines (default 100,000). Builds the "windows" preset
# first; uses a virtual X display when there is no DISPLAY.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest \
  wine wine64 xvfb fonts-wine

source scripts/display.sh

cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 --target window_liveness_bench
source scripts/wine-env.sh
wine build/windows/bench/window_liveness_bench.exe "$@"

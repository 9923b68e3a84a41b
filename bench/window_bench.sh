#!/usr/bin/env bash
# Times the program's runs in its real window under Wine: a 200,000-line save with 20,000
# replacements against the same save with none (see bench/window_bench.cpp). Builds the "windows"
# preset first; uses a virtual X display when there is no DISPLAY. Prints the times.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest \
  wine wine64 xvfb fonts-wine

xvfb_pid=
work=$(mktemp -d)
stop_started() {
  if [ -n "$xvfb_pid" ]; then
    # The wine server lives on the display started here; it goes with it.
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_started EXIT
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
fi

cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 --target window_bench
source scripts/wine-env.sh
wine build/windows/tests/window/window_bench.exe

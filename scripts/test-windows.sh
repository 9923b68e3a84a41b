#!/usr/bin/env bash
# Builds the Windows program and its tests with MinGW-w64 (preset "windows") and runs them under
# Wine: the engine's tests and the end-to-end tests of the window. Then saves a screenshot of the
# window after a run to docs/screenshot.png. Runs on a virtual X display when there is no DISPLAY,
# installs the Debian packages it needs when they are missing, stops what it started, and exits
# non-zero when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest \
  libcli11-dev wine wine64 xvfb imagemagick fonts-wine locales x11-utils

# The window tests run once on a Russian system (code page 1251) and once on a western one (1252);
# Wine takes the code page from the locale, which must exist.
for locale in ru_RU en_US; do
  if ! locale -a 2>/dev/null | grep -qix "$locale.utf-\?8"; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
  fi
done

source scripts/display.sh

cmake --preset windows
cmake --build --preset windows -j 2

# One prefix and one warm wine server for all the tests.
source scripts/wine-env.sh

failed=0
ctest --preset windows || failed=1

# The screenshot: the program after a run, on a Russian system as it was made for.
mkdir -p docs
if LC_ALL=ru_RU.UTF-8 scripts/wine-run.sh build/windows/tests/window/window_screenshot.exe; then
  sleep 0.5  # let the last paint reach the display
  window=$(xwininfo -root -tree |
    awk '/"Tervane line changer": \("tervane-line-changer.exe"/ { print $1; exit }')
  if [ -n "$window" ] && import -window "$window" -strip docs/screenshot.png; then
    echo "Saved docs/screenshot.png"
  else
    echo "Could not take the screenshot" >&2
    failed=1
  fi
else
  failed=1
fi

exit "$failed"

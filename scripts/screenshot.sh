#!/usr/bin/env bash
# Makes the README's picture, docs/screenshot.png: the program after a run on a small save at the
# default path, on a Russian system (code page 1251) as it was made for. Builds what it needs with
# the "windows" preset, runs on a virtual X display when there is no DISPLAY, installs the Debian
# packages it needs when they are missing, stops what it started, and exits non-zero when no
# picture was taken.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest \
  wine wine64 xvfb imagemagick fonts-wine locales x11-utils
bash scripts/make-locales.sh ru_RU

source scripts/display.sh

cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 --target window_screenshot

source scripts/wine-env.sh

# The program stays open after its run; display.sh's clean-up ends it with the wine server.
LC_ALL=ru_RU.UTF-8 scripts/wine-run.sh build/windows/tests/window/window_screenshot.exe
sleep 0.5  # let the last paint reach the display
window=$(xwininfo -root -tree |
  awk '/"Tervane line changer": \("tervane-line-changer.exe"/ { print $1; exit }')
if [ -z "$window" ]; then
  echo "The program's window is not on the display; no screenshot taken" >&2
  exit 1
fi
mkdir -p docs
import -window "$window" -strip docs/screenshot.png
echo "Saved docs/screenshot.png"

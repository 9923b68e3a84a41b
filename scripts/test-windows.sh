#!/usr/bin/env bash
# Builds the Windows program and its tests with MinGW-w64 (preset "windows") and runs them under
# Wine: the engine's tests and the end-to-end tests of the window. Runs on a virtual X display when
# there is no DISPLAY, installs the Debian packages it needs when they are missing, stops what it
# started, and exits non-zero when a test failed. It writes only below build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest \
  libcli11-dev wine wine64 xvfb fonts-wine locales

# The window tests run once on a Russian system (code page 1251) and once on a western one (1252).
bash scripts/make-locales.sh ru_RU en_US

source scripts/display.sh

cmake --preset windows
cmake --build --preset windows -j 2

# One prefix and one warm wine server for all the tests.
source scripts/wine-env.sh

# Now and then a Wine process ends at its start, before the test's own code runs, with nothing
# printed (seen about once a run on a new prefix, early in the run, a different test each time); a
# failed test is therefore run once more. A test that fails for a reason of its own fails both
# times.
ctest --preset windows --repeat until-pass:2

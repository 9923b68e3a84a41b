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
# times. The tests that needed the second run are listed at the end, and in
# build/windows/second-tries.txt, so that a test that fails now and then for a reason of its own
# shows.
status=0
ctest --preset windows --repeat until-pass:2 | tee build/windows/ctest.log || status=$?
# CTest numbers a test's first run ("12/75 Test #12: ...") and not its second: an unnumbered
# "Passed" line is a second run that passed.
sed -n -E 's/^ +Test +#[0-9]+: ([^ ]+) [. ]*Passed.*/\1/p' build/windows/ctest.log \
  > build/windows/second-tries.txt
if [ -s build/windows/second-tries.txt ]; then
  echo "Passed only when run a second time:"
  sed 's/^/  /' build/windows/second-tries.txt
fi
exit $status

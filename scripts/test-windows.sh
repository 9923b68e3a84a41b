#!/usr/bin/env bash
# Builds the Windows program and its tests with MinGW-w64 (preset "windows") and runs them under
# Wine: the engine's tests and the end-to-end tests of the window. Runs on a virtual X display when
# there is no DISPLAY, installs the Debian packages it needs when they are missing, stops what it
# started, and exits non-zero when a test failed. It writes only below build/.
#   test-windows.sh           every Windows test
#   test-windows.sh PATTERN   only the tests whose CTest name PATTERN matches (as ctest -R), e.g.
#                             engine, window, cli, or '^engine_tests'
set -euo pipefail
cd "$(dirname "$0")/.."

filter=()
case $# in
  0) ;;
  1) filter=(-R "$1") ;;
  *)
    echo "usage: $0 [PATTERN]" >&2
    exit 2
    ;;
esac

bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest \
  libcli11-dev nlohmann-json3-dev gettext wine wine64 xvfb fonts-wine locales python3

# The window tests run once on a Russian system (code page 1251) and once on a western one (1252).
bash scripts/make-locales.sh ru_RU en_US

source scripts/display.sh

cmake --preset windows
cmake --build --preset windows -j 2

# One prefix and one warm wine server for all the tests.
source scripts/wine-env.sh

# Tests that hold no shared resource run two at a time; those that share the desktop hold its
# resource lock (tests/window, tests/cli) and run one at a time.
status=0
ctest --preset windows -j 2 "${filter[@]}" --output-junit "$PWD/build/windows/ctest.xml" |
  tee build/windows/ctest.log || status=$?
: >build/windows/second-tries.txt
[ "$status" -eq 0 ] && exit 0

# Now and then a Wine process ends at its start, before the test's own code runs, with nothing
# printed (seen about once a run on a new prefix, early in the run, a different test each time).
# Such a failure alone is run once more: a failed test that printed nothing at all (a GoogleTest
# program prints its first line at once) and ended within a few seconds, where its time-out is
# minutes. Any other failure fails at once. The tests that needed the second run are listed at
# the end, and in build/windows/second-tries.txt, so that one that fails there run after run shows.
mapfile -t sorted < <(python3 - build/windows/ctest.xml <<'EOF'
import sys
import xml.etree.ElementTree as tree
for case in tree.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.get("status") != "fail":
        continue
    output = case.findtext("system-out") or ""
    at_start = not output.strip() and float(case.get("time", "0")) < 5
    print(("again " if at_start else "failed ") + case.get("name"))
EOF
)
again=() failed=()
for line in "${sorted[@]}"; do
  case $line in
    again\ *) again+=("${line#again }") ;;
    *) failed+=("${line#failed }") ;;
  esac
done
if [ ${#failed[@]} -gt 0 ] || [ ${#again[@]} -eq 0 ]; then
  echo "Failed under Wine, not at a process's start (so not run again):" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit "$status"
fi
echo "Ended at their start with nothing printed, run once more:"
printf '  %s\n' "${again[@]}"
# CTest's -R is a regular expression: each name is matched whole, its dots and brackets as such.
pattern=$(printf '%s\n' "${again[@]}" | sed 's/[][\\.*^$+?(){}|]/\\&/g' | paste -sd '|')
status=0
ctest --preset windows -R "^($pattern)\$" | tee -a build/windows/ctest.log || status=$?
printf '%s\n' "${again[@]}" >build/windows/second-tries.txt
exit $status

#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every source of the Linux build (engine,
# command line, tests, benchmark, fuzz targets), from the compile commands of the sanitize preset,
# which builds all of them with clang. Any finding fails. Configures that preset when it has not
# been; does not build it. Takes the number of parallel jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build clang libclang-rt-14-dev clang-tidy googletest \
  libgtest-dev libcli11-dev
[ -f build/sanitize/compile_commands.json ] || cmake --preset sanitize >/dev/null
run-clang-tidy -quiet -j "${1:-2}" -p build/sanitize "$PWD/(bench|cli|engine|fuzz|tests|ui)/" \
  > build/sanitize/tidy.log 2>&1 || status=$?
# clang-tidy counts the warnings of headers outside the tree that it does not show; only what it
# shows is a finding.
sed 's/\x1b\[[0-9;]*m//g' build/sanitize/tidy.log | grep -E '(warning|error):' | sort -u || true
if [ "${status:-0}" -ne 0 ]; then
  echo "clang-tidy found the above (whole output: build/sanitize/tidy.log)." >&2
  exit 1
fi
echo "clang-tidy: $(grep -c '"file"' build/sanitize/compile_commands.json) files, no finding."

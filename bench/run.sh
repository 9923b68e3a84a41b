#!/usr/bin/env bash
# Builds the rewrite benchmark and the command-line program with the native preset when needed and
# runs it: FileExecute (with the file's matches and with none) and the command-line program beside
# the floor of a safe rewrite (`cat FILE > OUT && sync OUT`) and beside sed -i.bak, perl -pi.bak
# and mawk doing the same rewrite; then the flushes of one run on a small save, counted and timed
# (bench/flushes.sh, in the same folder as the benchmark's files, or BENCH_FLUSH_DIR). Installs the
# Debian packages it needs when they are missing.
# Run as root it also drops the page cache before each program; otherwise it says it could not.
# Arguments go to the benchmark:
#   bash bench/run.sh                    a save file of 100 MB
#   bash bench/run.sh --size-mb 1000     a save file of 1 GB
#   bash bench/run.sh --long-line        a save file with two lines of 100 MB, one of them matching
#   bash bench/run.sh --runs 5           the median of 5 measurements of each program (default 3)
#   bash bench/run.sh --help             every option
# BENCH_BUILD_DIR chooses another build folder than the preset's build/native.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BENCH_BUILD_DIR:-$root/build/native}

# libgtest-dev and libcli11-dev: the preset configures the tests and the command line too.
bash "$root/scripts/install-packages.sh" cmake ninja-build g++ libgtest-dev libcli11-dev mawk perl \
  sed coreutils strace

if [ ! -f "$build_dir/build.ninja" ]; then
  (cd "$root" && cmake --preset native -B "$build_dir")
fi
cmake --build "$build_dir" --target rewrite_bench tervane-line-changer-cli -j2
"$build_dir/bench/rewrite_bench" --cli "$build_dir/cli/tervane-line-changer-cli" "$@"
# The folder the benchmark's files went to (its --dir), where the flushes cost what they cost there.
flush_dir=${BENCH_FLUSH_DIR:-${TMPDIR:-/tmp}}
for ((i = 1; i <= $#; i++)); do
  [ "${!i}" = --dir ] && { next=$((i + 1)); flush_dir=${!next}; }
done
echo
bash "$root/bench/flushes.sh" "$build_dir/cli/tervane-line-changer-cli" "$flush_dir"

#!/usr/bin/env bash
# Builds the rewrite benchmark with the native preset when needed and runs it. Arguments go to
# the benchmark:
#   bash bench/run.sh                    a save file of 100 MB
#   bash bench/run.sh --size-mb 1000     a save file of 1 GB
#   bash bench/run.sh --long-line        a save file whose one line is 100 MB
#   bash bench/run.sh --help             every option
# BENCH_BUILD_DIR chooses another build folder than the preset's build/native.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BENCH_BUILD_DIR:-$root/build/native}

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
command -v mawk >/dev/null || missing+=(mawk)
[ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)  # the preset configures the tests too
if [ ${#missing[@]} -gt 0 ]; then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  $sudo apt-get install -y "${missing[@]}"
fi

if [ ! -f "$build_dir/build.ninja" ]; then
  (cd "$root" && cmake --preset native -B "$build_dir")
fi
cmake --build "$build_dir" --target rewrite_bench -j2
exec "$build_dir/bench/rewrite_bench" "$@"

#!/usr/bin/env bash
# Runs each fuzz target for longer than the test command does: SECONDS each (default 600), one
# after the other, starting from its seed corpus and what earlier runs found. A failing input is
# saved as build/sanitize/fuzz/found/TARGET-crash-..., and the run stops there with a non-zero
# status. Reproduce it with `build/sanitize/fuzz/TARGET FILE`. Takes the targets to run after the
# number of seconds (default: all of them).
#   bash scripts/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(line_pass_fuzz line_parser_fuzz int_convert_fuzz cli_args_fuzz faulty_run_fuzz)

bash scripts/install-packages.sh cmake ninja-build clang libclang-rt-14-dev googletest \
  libgtest-dev libcli11-dev nlohmann-json3-dev gettext
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j 2 --target "${targets[@]}"
for target in "${targets[@]}"; do
  found=build/sanitize/fuzz/found/$target
  mkdir -p "$found"
  echo "== $target, ${seconds} s"
  build/sanitize/fuzz/$target -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$found-" "$found" "fuzz/corpus/$target"
done

#!/usr/bin/env bash
# Builds and runs every test and every check: the layout of the tree; the engine and the command
# line on this machine with strict warnings; the same again with AddressSanitizer and
# UndefinedBehaviorSanitizer, with a short run of each fuzz target; clang-tidy over the Linux and
# the Windows sources; the Windows programs under Wine; and the release files, packed from the
# tested builds and built again in a fresh clone, compared byte for byte.
# Installs the Debian packages it needs when they are missing, and prints at the end what each
# stage took and which Windows tests passed only when run a second time.
#   test.sh            everything, as CI runs it
#   test.sh --quick    the native build and its tests only: the loop while you work
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *)
    echo "usage: $0 [--quick]" >&2
    exit 2
    ;;
esac

if $quick; then
  bash scripts/install-packages.sh cmake ninja-build g++ googletest libgtest-dev libcli11-dev \
    nlohmann-json3-dev gettext locales strace dosfstools fusefat exfatprogs exfat-fuse ntfs-3g \
    python3 eatmydata pkg-config libfuse3-dev fuse3 xfsprogs btrfs-progs
  # The command line's tests read its messages in Russian and in English.
  bash scripts/make-locales.sh ru_RU en_US
else
  # All that any stage needs, before any runs: two stages run at once below, and two installs at
  # once would find the package system locked.
  bash scripts/install-packages.sh cmake ninja-build g++ googletest libgtest-dev libcli11-dev \
    nlohmann-json3-dev gettext strace dosfstools fusefat exfatprogs exfat-fuse ntfs-3g pkg-config \
    libfuse3-dev fuse3 xfsprogs btrfs-progs clang libclang-rt-14-dev clang-tidy clang-format \
    python3 eatmydata g++-mingw-w64-x86-64-posix \
    help2man dpkg-dev file wine wine64 xvfb fonts-wine locales unzip man-db bash-completion lintian
  bash scripts/make-locales.sh ru_RU en_US
fi

timings=()
staged=0  # the stages' times added up
# What each stage took, and the Windows tests that needed a second run; shown also after a failure.
summary() {
  local job
  for job in "${!beside[@]}"; do
    kill -- -"${beside[$job]}" 2>/dev/null || true
  done
  echo "== Time of each stage"
  printf '%s\n' "${timings[@]}"
  printf '%-44s %4d s\n' "The stages, added up" "$staged"
  printf '%-44s %4d s\n' "All of it, installs included" "$SECONDS"
  local second_tries=build/windows/second-tries.txt
  if [ -s "$second_tries" ]; then
    echo "== Windows tests that failed once and passed when run again:"
    sed 's/^/  /' "$second_tries"
  elif [ -f "$second_tries" ]; then
    echo "== No Windows test needed a second run."
  fi
  skipped_tests
}
# The native tests that were skipped, each with the first line it printed (why it was skipped).
skipped_tests() {
  local results=() preset
  for preset in native sanitize; do
    [ -f "build/$preset/ctest-results.xml" ] && results+=("build/$preset/ctest-results.xml")
  done
  [ ${#results[@]} -eq 0 ] && return
  python3 - "${results[@]}" <<'PY'
import sys
import xml.etree.ElementTree as tree
skipped = []
for results in sys.argv[1:]:
    for case in tree.parse(results).getroot().iter("testcase"):
        if case.find("skipped") is not None:
            output = (case.findtext("system-out") or "").strip().splitlines()
            skipped.append(f"  {results.split('/')[1]}: {case.get('name')}: "
                           f"{output[0] if output else '(it printed nothing)'}")
print("== Tests skipped:" if skipped else "== No native test was skipped.")
for line in skipped:
    print(line)
PY
}
trap summary EXIT
rm -f build/windows/second-tries.txt build/native/ctest-results.xml build/sanitize/ctest-results.xml

# Runs a stage and notes how long it took.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  timings+=("$(printf '%-44s %4d s' "$name" $((SECONDS - start)))")
  staged=$((staged + SECONDS - start))
}

native() {
  cmake --preset native
  cmake --build --preset native -j 2
  ctest --preset native -j 2 --output-junit ctest-results.xml
}

sanitize() {
  cmake --preset sanitize
  cmake --build --preset sanitize -j 2
  ctest --preset sanitize -j 2 --output-junit ctest-results.xml
}

windows_build() {
  cmake --preset windows
  cmake --build --preset windows -j 2
}

# Jobs that run beside the stages, each in a session of its own (so that a failure elsewhere stops
# it, in summary), its output in build/NAME.log and its time in build/NAME.time.
declare -A beside=()
start_beside() {
  local name=$1
  shift
  mkdir -p build
  rm -f "build/$name.time"
  setsid bash -c 'start=$SECONDS
    status=0
    "$@" >"build/$0.log" 2>&1 || status=$?
    echo $((SECONDS - start)) >"build/$0.time"
    exit $status' "$name" "$@" &
  beside[$name]=$!
}
# Waits for a job that start_beside started; fails, showing its output, when the job failed.
await_beside() {
  local name=$1
  if ! wait "${beside[$name]}"; then
    unset "beside[$name]"
    cat "build/$name.log"
    echo "Failed: $name (build/$name.log)." >&2
    exit 1
  fi
  unset "beside[$name]"
  tail -1 "build/$name.log"
}
# Notes how long a job beside the stages took from its start: not added up, as the stages' times
# hold it.
note_beside() {
  local took
  took=$(cat "build/$1.time")
  timings+=("$(printf '  %-42s %4d s)' "($1 took, beside the stages" "$took")")
}

if $quick; then
  stage "Native build and tests" native
  exit 0
fi
stage "Format (clang-format, .editorconfig)" bash scripts/check-format.sh
# Creating the Wine prefix takes half a minute, most of it waiting: it is done meanwhile.
start_beside wine-prefix bash -c 'source scripts/display.sh && source scripts/wine-env.sh'
stage "Native build and tests" native
stage "Sanitizers: build, tests, fuzz targets" sanitize
stage "Static analysis (clang-tidy)" bash scripts/tidy.sh
stage "Windows build" windows_build
stage "Wine prefix: what outlasts the above" await_beside wine-prefix
note_beside wine-prefix
# The release: scripts/package.sh in a fresh clone, compared byte for byte with the packages of the
# builds tested here, and what the zip and the .deb hold. The clone's build needs the processors,
# and the Windows tests mostly wait on Wine's windows and processes, so it runs meanwhile.
start_beside release-build bash scripts/test-package.sh --build
stage "Windows tests under Wine" bash scripts/test-windows.sh
stage "Release build in a clone: what outlasts the above" await_beside release-build
note_beside release-build
stage "Release packages: compared and checked" bash scripts/test-package.sh --check

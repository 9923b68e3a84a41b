#!/usr/bin/env bash
# Tests the release: runs scripts/package.sh in two fresh clones of the tree, at paths of
# different lengths, checks that both wrote the same bytes, and checks what the files hold
# (tests/package/check_packages.sh). The clones are made from the tree as it stands, changes to
# tracked files included (files git does not track yet are not in them). Installs what it needs,
# runs Wine on a virtual display when there is no DISPLAY, and writes only below build/.
#   test-package.sh           both parts
#   test-package.sh --build   the two builds only, which need processors and no display
#   test-package.sh --check   the comparison and the checks of the builds made before
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=true check=true
case "${1:-}" in
  --build) check=false ;;
  --check) build=false ;;
  "") ;;
  *)
    echo "usage: $0 [--build | --check]" >&2
    exit 2
    ;;
esac

# What scripts/package.sh needs too, so that its two runs at once find nothing to install.
bash scripts/install-packages.sh cmake ninja-build g++ g++-mingw-w64-x86-64-posix googletest \
  libcli11-dev help2man dpkg-dev file wine wine64 xvfb fonts-wine locales unzip man-db \
  bash-completion lintian
bash scripts/make-locales.sh ru_RU

work=build/package-test
clones=("$work/one/tervane" "$work/two-at-a-longer-path/tervane-line-changer")
# scripts/package.sh in two fresh clones of the tree as it stands.
build_in_two_clones() {
  rm -rf "$work"
  mkdir -p "$work"
  # The tree as a commit: with uncommitted changes, a commit of them that no branch holds.
  local commit clone index builds=()
  commit=$(git stash create)
  [ -n "$commit" ] || commit=$(git rev-parse HEAD)
  for clone in "${clones[@]}"; do
    # --shared: the clone reads the tree's objects, the commit above among them.
    git clone --quiet --shared --no-checkout "$repo" "$clone"
    git -C "$clone" checkout --quiet --detach "$commit"
  done
  # The two builds run at once: each alone leaves a processor idle while it configures, links and
  # packs. Each writes its own log, shown when it fails.
  for clone in "${clones[@]}"; do
    (
      started=$SECONDS
      cd "$clone"
      bash scripts/package.sh >package.log 2>&1
      echo "scripts/package.sh in $clone took $((SECONDS - started)) s"
    ) &
    builds+=($!)
  done
  for index in "${!builds[@]}"; do
    if ! wait "${builds[$index]}"; then
      cat "${clones[$index]}/package.log" >&2
      echo "FAILED: scripts/package.sh in ${clones[$index]}" >&2
      exit 1
    fi
  done
}

$build && build_in_two_clones
$check || exit 0

failures=0
one=${clones[0]}/build/dist
two=${clones[1]}/build/dist
if [ "$(ls "$one")" != "$(ls "$two")" ]; then
  echo "FAILED: the two builds wrote different files: $(ls "$one") / $(ls "$two")" >&2
  failures=1
fi
for file in "$one"/*; do
  if cmp "$file" "$two/$(basename "$file")"; then
    echo "ok: $(basename "$file") is the same in both builds"
  else
    echo "FAILED: $(basename "$file") differs between the two builds" >&2
    failures=1
  fi
done
# Neither build's folder is in what it wrote.
for clone in "${clones[@]}"; do
  for file in "$clone/build/package-linux/cli/tervane-line-changer-cli" \
    "$clone"/build/package-windows/{ui,cli}/*.exe; do
    if grep -q -F "$(cd "$clone" && pwd)" "$file"; then
      echo "FAILED: $file holds the path of its build" >&2
      failures=1
    fi
  done
done

# The window tests of the windows preset drive the zip's window program.
source scripts/display.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 --target window_tests
source scripts/wine-env.sh
bash tests/package/check_packages.sh "$one" build/windows/tests/window/window_tests.exe ||
  failures=1

[ "$failures" -eq 0 ] || exit 1
echo "The release files are the same in both builds and hold what they should"

#!/usr/bin/env bash
# Tests the release: packs the tree's own test builds (scripts/package.sh --test-builds: the
# programs the tests ran), runs scripts/package.sh in a fresh clone of the tree at a longer path,
# checks that both wrote the same bytes, and checks what the files hold
# (tests/package/check_packages.sh). So the release is reproducible from its commit wherever it is
# built, and holds byte for byte the programs the tests ran. The clone is made from the tree as it
# stands, changes to tracked files included (files git does not track yet are not in it). Installs
# what it needs, runs Wine on a virtual display when there is no DISPLAY, and writes only below
# build/.
#   test-package.sh           both parts
#   test-package.sh --build   the clone's build only, which needs processors and no display
#   test-package.sh --check   the tree's packages, the comparison and the checks (after --build)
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

# What scripts/package.sh needs too.
bash scripts/install-packages.sh cmake ninja-build g++ g++-mingw-w64-x86-64-posix googletest \
  libcli11-dev nlohmann-json3-dev gettext help2man dpkg-dev file wine wine64 xvfb fonts-wine \
  locales unzip man-db bash-completion lintian
bash scripts/make-locales.sh ru_RU

work=build/package-test
clone=$work/a-fresh-clone/tervane-line-changer
# scripts/package.sh in a fresh clone of the tree as it stands.
build_in_a_clone() {
  rm -rf "$work"
  mkdir -p "$work"
  # The tree as a commit: with uncommitted changes, a commit of them that no branch holds.
  local commit started=$SECONDS
  commit=$(git stash create)
  [ -n "$commit" ] || commit=$(git rev-parse HEAD)
  # --shared: the clone reads the tree's objects, the commit above among them.
  git clone --quiet --shared --no-checkout "$repo" "$clone"
  git -C "$clone" checkout --quiet --detach "$commit"
  if ! (cd "$clone" && bash scripts/package.sh >package.log 2>&1); then
    cat "$clone/package.log" >&2
    echo "FAILED: scripts/package.sh in $clone" >&2
    exit 1
  fi
  echo "scripts/package.sh in $clone took $((SECONDS - started)) s"
}

$build && build_in_a_clone
$check || exit 0
[ -d "$clone/build/dist" ] || {
  echo "No build in $clone: run $0 --build first." >&2
  exit 1
}

# The tree's own packages, from the builds its tests ran (built here when they are not yet).
bash scripts/package.sh --test-builds

failures=0
one=build/dist
two=$clone/build/dist
if [ "$(ls "$one")" != "$(ls "$two")" ]; then
  echo "FAILED: the two builds wrote different files: $(ls "$one") / $(ls "$two")" >&2
  failures=1
fi
for file in "$one"/*; do
  if cmp "$file" "$two/$(basename "$file")"; then
    echo "ok: $(basename "$file") is the same in the tested build and the clone's"
  else
    echo "FAILED: $(basename "$file") differs between the tested build and the clone's" >&2
    failures=1
  fi
done
# Neither build's folder is in what it wrote.
for file in "$repo/build/native/cli/tervane-line-changer-cli" \
  "$repo"/build/windows/{ui,cli}/*.exe "$clone/build/package-linux/cli/tervane-line-changer-cli" \
  "$clone"/build/package-windows/{ui,cli}/*.exe; do
  if grep -q -F -e "$repo" -e "$(cd "$clone" && pwd)" "$file"; then
    echo "FAILED: $file holds the path of its build" >&2
    failures=1
  fi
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

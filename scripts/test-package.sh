#!/usr/bin/env bash
# Tests the release: runs scripts/package.sh in two fresh clones of the tree, at paths of
# different lengths, checks that both wrote the same bytes, and checks what the files hold
# (tests/package/check_packages.sh). The clones are made from the tree as it stands, changes to
# tracked files included (files git does not track yet are not in them). Installs what it needs,
# runs Wine on a virtual display when there is no DISPLAY, and writes only below build/.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest \
  libcli11-dev wine wine64 xvfb fonts-wine locales unzip man-db bash-completion lintian
bash scripts/make-locales.sh ru_RU

work=build/package-test
rm -rf "$work"
mkdir -p "$work"
# The tree as a commit: with uncommitted changes, a commit of them that no branch holds.
commit=$(git stash create)
[ -n "$commit" ] || commit=$(git rev-parse HEAD)
clones=("$work/one/tervane" "$work/two-at-a-longer-path/tervane-line-changer")
for clone in "${clones[@]}"; do
  # --shared: the clone reads the tree's objects, the commit above among them.
  git clone --quiet --shared --no-checkout "$repo" "$clone"
  git -C "$clone" checkout --quiet --detach "$commit"
  started=$SECONDS
  (cd "$clone" && bash scripts/package.sh)
  echo "scripts/package.sh in $clone took $((SECONDS - started)) s"
done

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

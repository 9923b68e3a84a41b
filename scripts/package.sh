#!/usr/bin/env bash
# Builds the release files from the tree into build/dist: the Windows zip (both programs, the
# license, the players' read-me), the command-line program's Debian package, and SHA256SUMS over
# both. Two runs on one commit give the same bytes, wherever the tree is: every time stamp is the
# last commit's (SOURCE_DATE_EPOCH, which may also be given). Installs the Debian packages it needs
# when they are missing, and writes only below build/.
#   package.sh                from the release presets package-linux and package-windows
#   package.sh --test-builds  from the native and windows presets that the tests build: the same
#                             programs (the release presets are those builds without the tests),
#                             so a tree whose tests ran packs what they ran, building nothing new
set -euo pipefail
cd "$(dirname "$0")/.."
linux=package-linux windows=package-windows
case "${1:-}" in
  --test-builds) linux=native windows=windows ;;
  "") ;;
  *)
    echo "usage: $0 [--test-builds]" >&2
    exit 2
    ;;
esac

bash scripts/install-packages.sh cmake ninja-build g++ libcli11-dev nlohmann-json3-dev gettext dpkg-dev file \
  g++-mingw-w64-x86-64-posix

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null); then
    echo "Not a git checkout: give the release's time as SOURCE_DATE_EPOCH (seconds)." >&2
    exit 1
  fi
fi
export SOURCE_DATE_EPOCH
# Zip entries hold local time; the same zone everywhere gives the same bytes.
export TZ=UTC
umask 022

for preset in "$linux" "$windows"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 2
  rm -rf "build/$preset/packages"
  (cd "build/$preset" && cpack)
done

rm -rf build/dist
mkdir -p build/dist
cp "build/$windows"/packages/*.zip "build/$linux"/packages/*.deb build/dist/
(cd build/dist && sha256sum -- *.zip *.deb >SHA256SUMS)
echo "Release files in build/dist:"
ls -l build/dist

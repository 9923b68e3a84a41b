#!/usr/bin/env bash
# Builds the release files from the tree into build/dist: the Windows zip (both programs, the
# license, the players' read-me), the command-line program's Debian package, and SHA256SUMS over
# both. Two runs on one commit give the same bytes, wherever the tree is: every time stamp is the
# last commit's (SOURCE_DATE_EPOCH, which may also be given). Installs the Debian packages it needs
# when they are missing, and writes only below build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++ libcli11-dev dpkg-dev file \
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

for preset in package-linux package-windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 2
  rm -rf "build/$preset/packages"
  cpack --preset "$preset"
done

rm -rf build/dist
mkdir -p build/dist
cp build/package-windows/packages/*.zip build/package-linux/packages/*.deb build/dist/
(cd build/dist && sha256sum -- *.zip *.deb >SHA256SUMS)
echo "Release files in build/dist:"
ls -l build/dist

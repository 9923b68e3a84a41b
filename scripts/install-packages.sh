#!/usr/bin/env bash
# Installs the named Debian packages that are not installed yet (as root, or through sudo).
# Where another package operation holds the package system's lock, waits for it, up to
# TERVANE_APT_LOCK_WAIT seconds (600 unless set), then fails as apt-get does.
set -euo pipefail
scripts=$(dirname "$0")
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
wait_seconds=${TERVANE_APT_LOCK_WAIT:-600}
echo "Installing: ${missing[*]}"
echo "(if another package operation is running, waiting for it up to $wait_seconds s)"
lock_wait=(-o "DPkg::Lock::Timeout=$wait_seconds")
bash "$scripts/as-root.sh" apt-get "${lock_wait[@]}" update -qq
bash "$scripts/as-root.sh" env DEBIAN_FRONTEND=noninteractive \
  apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the named Debian packages that are not installed yet (as root, or through sudo).
set -euo pipefail
scripts=$(dirname "$0")
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
bash "$scripts/as-root.sh" apt-get update -qq
bash "$scripts/as-root.sh" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"

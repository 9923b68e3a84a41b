#!/usr/bin/env bash
# Builds and runs every test: the engine on this machine, then the Windows program under Wine.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++ googletest libgtest-dev libcli11-dev strace

cmake --preset native
cmake --build --preset native -j 2
ctest --preset native -j 2

bash scripts/test-windows.sh

# The release: scripts/package.sh twice, in two fresh clones, compared byte for byte, and what the
# zip and the .deb hold.
bash scripts/test-package.sh

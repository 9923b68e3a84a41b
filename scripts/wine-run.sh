#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix: wine-run.sh PROGRAM.exe [ARGS...]
# CMake names it as the emulator of the cross build, so CTest runs the Windows tests through it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
exec wine "$@"

#!/usr/bin/env bash
# Builds the program and starts it.
# On Linux: installs what it needs when missing (Debian), cross-builds the program (preset
# "windows") and starts it under Wine on the current X display, in a Wine prefix of its own
# (build/wine-prefix-run), where the first start puts a small sample save file at the default path
# C:\tervane\save\tervaneworld.scp, so that Start shows the program's job right away.
# On Windows (Git Bash or MSYS2, with CMake and a C++ compiler): builds and starts the .exe, linked
# statically like the cross build, so that it is one file that needs no DLL beyond Windows' own.
set -euo pipefail
cd "$(dirname "$0")/.."

case "$(uname -s)" in
  MINGW* | MSYS* | CYGWIN*)
    cmake -S . -B build/windows-native -DCMAKE_BUILD_TYPE=Release -DTERVANE_BUILD_TESTS=OFF
    cmake --build build/windows-native --config Release --target tervane-line-changer
    program=$(find build/windows-native/ui -name tervane-line-changer.exe | head -n1)
    exec "$program"
    ;;
esac

# xvfb: for the virtual display the hint below offers when there is no display.
bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest \
  wine wine64 fonts-wine xvfb
cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 --target tervane-line-changer

if [ -z "${DISPLAY:-}" ]; then
  echo "Built build/windows/ui/tervane-line-changer.exe, but there is no X display to show it on." >&2
  echo "Run this from a desktop session, or start a virtual one first:" >&2
  echo "  Xvfb :1 -screen 0 1280x1024x24 & DISPLAY=:1 bash scripts/run.sh" >&2
  exit 1
fi

export TERVANE_WINE_PREFIX="${TERVANE_WINE_PREFIX:-$PWD/build/wine-prefix-run}"
export TERVANE_WINE_DESKTOP="${TERVANE_WINE_DESKTOP:-none}"
source scripts/wine-env.sh

save="$WINEPREFIX/drive_c/tervane/save/tervaneworld.scp"
if [ ! -e "$save" ]; then
  mkdir -p "$(dirname "$save")"
  printf '%s\r\n' \
    '; Tervane world save' \
    '[WORLD]' \
    'NAME=North' \
    'TIMER=500' \
    'TIMER=80' \
    '' \
    '[CAMP 1]' \
    'FIRE=1' \
    'TIMER=250' \
    'TIMER=100' \
    '' \
    '[CAMP 2]' \
    'timer=3600' \
    'TIMER=7' \
    'END' >"$save"
  echo "Put a sample save file at C:\\tervane\\save\\tervaneworld.scp ($save)."
fi

exec wine build/windows/ui/tervane-line-changer.exe

# Sourced by the project's Wine scripts (bash). Points Wine at the project's own prefix,
# build/wine-prefix of the repo or the folder in TERVANE_WINE_PREFIX, creates it on first use, and
# starts a persistent wine server for it, warmed up so that each program starts fast.
# When a prefix is created, TERVANE_WINE_DPI (default 96) sets its dots per inch, and
# TERVANE_WINE_DESKTOP its virtual desktop: a size (default 1280x1024), or "none" for windows of
# their own on the X display.

tervane_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${TERVANE_WINE_PREFIX:-$tervane_repo/build/wine-prefix}"
export WINEDEBUG=-all
# A crashing program then ends with an error code instead of waiting in the debugger's dialog.
export WINEDLLOVERRIDES=winedbg.exe=d

tervane_create_prefix() {
  echo "Creating the Wine prefix $WINEPREFIX (once; about half a minute)..." >&2
  wineboot -i >/dev/null 2>&1 </dev/null
  wineserver -w
  # Wine's own fonts, so that "MS Sans Serif" is the real bitmap face and not a stand-in.
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  # A virtual desktop: without a window manager Wine waits up to 2 s whenever a window closes.
  if [ "${TERVANE_WINE_DESKTOP:-1280x1024}" != none ]; then
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
      /d "${TERVANE_WINE_DESKTOP:-1280x1024}" /f
  fi
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "${TERVANE_WINE_DPI:-96}" /f
  wineserver -w
  touch "$WINEPREFIX/.tervane-prefix-ready"
}

tervane_start_server() {
  # A server keeps the X display it was started on; its programs cannot show windows on another.
  local display_file="$WINEPREFIX/.tervane-server-display"
  if [ "$(cat "$display_file" 2>/dev/null)" != "${DISPLAY:-}" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  # Exit status 0: this call started the server, which then gets warmed up.
  if wineserver -p 2>/dev/null; then
    printf '%s' "${DISPLAY:-}" >"$display_file"
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
}

# Callers may run side by side (CTest -j); the lock lets one create the prefix and start the server.
mkdir -p "$(dirname "$WINEPREFIX")"
# The programs they start get no copy of the lock, or a lasting wine server would hold it forever.
(
  flock 9
  [ -f "$WINEPREFIX/.tervane-prefix-ready" ] || tervane_create_prefix >/dev/null </dev/null 9>&-
  tervane_start_server 9>&-
) 9>"$WINEPREFIX.lock"

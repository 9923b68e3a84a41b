# Sourced by the scripts that show windows: starts Xvfb when there is no DISPLAY, and at exit stops
# the wine server of WINEPREFIX (if one was set) and the Xvfb started here.
xvfb_pid=
display_work=$(mktemp -d)
stop_display() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$display_work"
}
trap stop_display EXIT

if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_work/display" \
    2>"$display_work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_work/display" ] && break; sleep 0.1; done
  if [ ! -s "$display_work/display" ]; then
    cat "$display_work/xvfb.log" >&2
    echo "Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$display_work/display")"
fi

# Sourced by the scripts that show windows: starts Xvfb when there is no DISPLAY, and at exit stops
# the wine server of WINEPREFIX (if one was set) and the Xvfb started here.
# It sets an EXIT trap of its own and chains the one the calling script set before sourcing it:
# at exit, the display is stopped first, then the caller's trap runs. A trap the caller sets after
# sourcing this replaces both; such a caller calls stop_display from its own trap.
xvfb_pid=
display_work=$(mktemp -d)
display_caller_trap=$(trap -p EXIT)
stop_display() {
  local status=$?
  set +e  # the script is ending: every clean-up step runs, whatever the one before did
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$display_work"
  # `trap -p` printed "trap -- 'COMMAND' EXIT"; its third word is the caller's command.
  if [ -n "$display_caller_trap" ]; then
    eval "set -- $display_caller_trap"
    (exit "$status")  # the caller's command sees the script's exit status in $?
    eval "$3"
  fi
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

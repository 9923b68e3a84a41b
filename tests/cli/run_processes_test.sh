#!/usr/bin/env bash
# Real runs of the command-line program against each other and against the outside world:
#   pairs        two runs at once on one save (run+run, run+restore, restore+restore, a link and its
#                target), one of them slowed down at its renames and links where strace can do it:
#                the save and its backup end as the two runs give when carried out one after the
#                other, in some order, and nothing stray is left;
#   killed       a run killed (SIGKILL) at a random moment, then a second run: it works, repairs
#                what the first left, and nothing stray is left;
#   signals      Ctrl+C, SIGTERM, SIGHUP and a closed standard output at a random moment: the file
#                is the old or the new content, as the exit status says, and nothing stray is left;
#   coarse-time  on a file system with 1-second timestamps (ext2, loop-mounted), another program's
#                write of the same size during a run is noticed;
#   no-links     (native) where hard links fail (as on FAT, made so with strace), a name that
#                appears at the old backup's work name while the run waits before its rename is
#                kept: the run fails and says so, and the other program's file is untouched;
#   twins        (native) two runs at once on two saves whose names differ only in case, in one
#                folder: each save gets its own change and keeps its own backup;
#   stop-points  (native) Ctrl+C at chosen points of a call on three saves (a run, a run that
#                changes nothing, a preview), sent by strace as a chosen system call is made, and
#                a filter whose reader closes its output: a run that got past its last look for a
#                stop ends as it would, and every save after it is untouched and named, with exit 1
#                and no total over all; the --json report of such a call gives each save's outcome;
#   mixed        (wine) the Windows program under Wine and the native program (NATIVE) at once on
#                one save, either started first, at random moments apart, the native one slowed down
#                at its renames and links, and held for a moment between its swap and its claim on
#                the new content, on every second trial: they take turns, both succeed, the save
#                and its backup end as the two runs give one after the other, and nothing is left.
# Usage: run_processes_test.sh PROGRAM native|wine
#          pairs|killed|signals|coarse-time|no-links|twins|stop-points|mixed
#          [TRIALS] [NATIVE]
set -uo pipefail
program=$1
mode=$2
test_name=$3
trials=${4:-20}
native_program=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

if [ "$mode" = wine ]; then
  source "$here/../../scripts/wine-env.sh"
  root=$(mktemp -d "$WINEPREFIX/drive_c/tervane-processes-XXXXXX")
  windows_root="C:\\$(basename "$root")"
  # cli ARGS...: paths below $root are given as Windows paths.
  cli() {
    local args=() arg
    for arg in "$@"; do
      if [[ $arg == "$root"* ]]; then
        arg="$windows_root${arg#"$root"}"
        arg=${arg//\//\\}
      fi
      args+=("$arg")
    done
    wine "$program" "${args[@]}"
  }
else
  root=$(mktemp -d)
  cli() { "$program" "$@"; }
fi
# Only this shell cleans up: a program started in the background is a copy of this shell until it
# starts the program, and a signal that reaches it there makes bash run the copy's exit trap too.
main_shell=$BASHPID
trap '[ "$BASHPID" = "$main_shell" ] && rm -rf "$root"' EXIT
failures=0
declare -A seen=()  # how often each outcome came, for the closing line
note() { seen[$1]=$((${seen[$1]:-0} + 1)); }
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Saves of about 4 MB, so that two runs overlap.
source "$here/token_saves.sh"
token_saves_init "$root" 4000 20
# Every end state that the successful operations give in some order.
end_states() {  # end_states START_STATE OPERATION...
  local start=$1
  shift
  case $# in
    0) echo "$start" ;;
    1) apply "$1" $start ;;
    2) apply "$2" $(apply "$1" $start); apply "$1" $(apply "$2" $start) ;;
  esac
}
slow_prefix=()
if [ "$mode" = native ] && command -v strace >/dev/null; then
  # Each rename, link and unlink of the slowed run waits 0.2 s, so that the other run acts inside
  # its swap if nothing keeps it out.
  slow_prefix=(strace -f -o /dev/null -e trace=rename,renameat,renameat2,link,linkat,unlink,unlinkat
    -e inject=rename,renameat,renameat2,link,linkat,unlink,unlinkat:delay_enter=200000)
fi

check_folder() {  # check_folder FOLDER NAMES...: exactly these names and their kept copies, nothing stray
  local expected actual
  expected=$( (printf '%s\n' "${@:2}"; kept_folders "$@") | sort | tr '\n' ' ')
  actual=$(ls -A "$1" | sort | tr '\n' ' ')
  [ "$actual" = "$expected" ] || fail "$context: the folder holds [$actual], not [$expected]"
}

test_pairs() {
  local pair kind first second save1 save2 trial status1 status2 ok state
  for pair in "run+run A B" "run+restore A R" "restore+restore R R" "link+target A B"; do
    read -r kind first second <<<"$pair"
    for trial in $(seq 1 "$trials"); do
      context="$kind, trial $trial"
      rm -rf "$root/save" && mkdir "$root/save"
      make_content A500B500 "$root/save/world.scp"
      make_content OLD "$root/save/world.bak"
      save1=$root/save/world.scp
      save2=$save1
      if [ "$kind" = link+target ]; then
        ln -s "$root/save/world.scp" "$root/link.scp"
        save1=$root/link.scp
      fi
      local slow=()
      [ $((trial % 2)) -eq 0 ] && slow=("${slow_prefix[@]}")
      if [ ${#slow[@]} -gt 0 ]; then
        "${slow[@]}" "$program" $(args_of "$first" "$save1") >/dev/null 2>"$root/err1" &
      else
        cli $(args_of "$first" "$save1") >/dev/null 2>"$root/err1" &
      fi
      local pid1=$!
      cli $(args_of "$second" "$save2") >/dev/null 2>"$root/err2" &
      local pid2=$!
      wait "$pid1"; status1=$?
      wait "$pid2"; status2=$?
      # The second run waits for the first and then works on what it left.
      [ "$status1" = 0 ] || fail "$context: the first run exited $status1: $(cat "$root/err1")"
      [ "$status2" = 0 ] || fail "$context: the second run exited $status2: $(cat "$root/err2")"
      local ops=()
      [ "$status1" = 0 ] && ops+=("$first")
      [ "$status2" = 0 ] && ops+=("$second")
      state="$(token_of "$root/save/world.scp") $(token_of "$root/save/world.bak")"
      ok=0
      while read -r expected; do [ "$state" = "$expected" ] && ok=1; done < <(end_states "A500B500 OLD" "${ops[@]}")
      [ $ok = 1 ] || fail "$context: save and backup are [$state], which no order of [${ops[*]}] gives"
      check_folder "$root/save" world.bak world.scp
      rm -f "$root/link.scp"
    done
  done
}

# Returns once the process pid runs the program (or has ended), at most after about 10 s.
wait_for_exec() {  # wait_for_exec PID
  local program_path tries state
  program_path=$(readlink -f "$program")
  for ((tries = 0; tries < 10000; tries++)); do
    [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$program_path" ] && return
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) || return
    [ "$state" = Z ] && return
    sleep 0.001
  done
}

# Starts the operation in the background and sends it signal after a random moment.
start_and_signal() {  # start_and_signal SIGNAL OPERATION SAVE
  if [ "$mode" = wine ]; then
    cli $(args_of "$2" "$3") >/dev/null 2>"$root/err" &
  else
    # The program itself, not a shell around it, gets the signal.
    "$program" $(args_of "$2" "$3") >/dev/null 2>"$root/err" &
  fi
  local pid=$!
  local most=50
  [ "$mode" = wine ] && most=900
  # Until the copy of this shell that starts the program has become the program, a signal would
  # end that copy instead, running this script's exit trap there; so the random moment is counted
  # from the program's start.
  [ "$mode" = native ] && wait_for_exec "$pid"
  sleep "0.$(printf '%03d' $((10 + RANDOM % most)))"
  if [ "$mode" = wine ]; then
    # The Windows program is a process of its own under Wine's loader, told by the test's folder
    # in its arguments.
    pkill "-$1" -f "wine.*$(basename "$root")" 2>/dev/null
  else
    kill "-$1" "$pid" 2>/dev/null
  fi
  { wait "$pid"; } 2>/dev/null
}

test_killed() {
  local trial operation state status
  for trial in $(seq 1 "$trials"); do
    for operation in A R; do
      context="killed $operation, trial $trial"
      rm -rf "$root/save" && mkdir "$root/save"
      make_content A500B500 "$root/save/world.scp"
      make_content OLD "$root/save/world.bak"
      start_and_signal KILL "$operation" "$root/save/world.scp"
      # The next run must work, whatever the killed one left.
      cli $(args_of "$operation" "$root/save/world.scp") >"$root/out" 2>"$root/err"
      status=$?
      [ "$status" = 0 ] || fail "$context: the next run exited $status: $(cat "$root/err")"
      if grep -q "прерванн" "$root/out"; then note "repaired"; else note "nothing-left"; fi
      check_folder "$root/save" world.bak world.scp
      state="$(token_of "$root/save/world.scp") $(token_of "$root/save/world.bak")"
      local ok=0 expected
      while read -r expected; do [ "$state" = "$expected" ] && ok=1; done < <(
        end_states "A500B500 OLD" "$operation"
        end_states "A500B500 OLD" "$operation" "$operation" | head -1)
      [ $ok = 1 ] || fail "$context: save and backup are [$state] after the next run"
    done
  done
}

test_signals() {
  local trial signal state status
  for trial in $(seq 1 "$trials"); do
    for signal in INT TERM HUP PIPE-HEAD PIPE-TRUE; do
      context="$signal, trial $trial"
      rm -rf "$root/save" && mkdir "$root/save"
      make_content A500B500 "$root/save/world.scp"
      make_content OLD "$root/save/world.bak"
      case $signal in
        PIPE-HEAD) cli $(args_of A "$root/save/world.scp") 2>"$root/err" | head -c 1 >/dev/null
          status=${PIPESTATUS[0]} ;;
        PIPE-TRUE) cli $(args_of A "$root/save/world.scp") 2>"$root/err" | true
          status=${PIPESTATUS[0]} ;;
        *) start_and_signal "$signal" A "$root/save/world.scp"; status=$? ;;
      esac
      state="$(token_of "$root/save/world.scp") $(token_of "$root/save/world.bak")"
      check_folder "$root/save" world.bak world.scp
      # The exit status tells what became of the file: 0 rewritten, 1 unchanged.
      note "exit-$status"
      case $status in
        0) [ "$state" = "A1B500 A500B500" ] || fail "$context: exit 0 but the save and backup are [$state]" ;;
        1) [ "$state" = "A500B500 OLD" ] || fail "$context: exit 1 but the save and backup are [$state]"
           grep -q "Файл оставлен без изменений" "$root/err" || fail "$context: exit 1 without a word: $(cat "$root/err")" ;;
        # A signal that comes before the program could take it over ends it with nothing done.
        129 | 130 | 143) [ "$state" = "A500B500 OLD" ] || fail "$context: ended by the signal, and the save and backup are [$state]" ;;
        *) fail "$context: exit status $status" ;;
      esac
    done
  done
}

test_coarse_time() {
  if [ "$(id -u)" != 0 ] || ! command -v mkfs.ext2 >/dev/null || ! command -v strace >/dev/null; then
    echo "SKIPPED: needs root, mkfs.ext2 and strace to mount a file system with 1-second timestamps"
    exit 77
  fi
  image=$root/ext2.img
  mount_point=$root/mnt
  local trial status
  truncate -s 64M "$image"
  mkfs.ext2 -q -I 128 "$image" 2>/dev/null
  mkdir "$mount_point"
  if ! mount -o loop "$image" "$mount_point" 2>/dev/null; then
    echo "SKIPPED: this machine does not allow mounting a loop device"
    exit 77
  fi
  trap '[ "$BASHPID" = "$main_shell" ] && { umount "$mount_point"; rm -rf "$root"; }' EXIT
  for trial in $(seq 1 "$trials"); do
    context="coarse timestamps, trial $trial"
    rm -rf "${mount_point:?}"/*
    make_content A500B500 "$mount_point/world.scp"
    make_content OLD "$mount_point/world.bak"
    local second
    second=$(stat -c %Y "$mount_point/world.scp")
    # The run's flush waits a second; meanwhile another program writes the same number of bytes and
    # the file keeps the second it had.
    strace -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=1000000 \
      "$program" -k KEYA -s 1 "$mount_point/world.scp" >/dev/null 2>"$root/err" &
    local pid=$!
    # Once the temporary file is there, the run has the file open and has read from it.
    while kill -0 "$pid" 2>/dev/null && ! compgen -G "$mount_point/~tervane-*.tmp" >/dev/null; do
      sleep 0.05
    done
    make_content A500B2 "$mount_point/other"
    cat "$mount_point/other" >"$mount_point/world.scp"
    rm "$mount_point/other"
    touch -d "@$second" "$mount_point/world.scp"
    wait "$pid"
    status=$?
    [ "$status" = 1 ] || fail "$context: the run exited $status"
    grep -q "Файл изменён другой программой" "$root/err" ||
      fail "$context: the change went unnoticed: $(cat "$root/err")"
    [ "$(token_of "$mount_point/world.scp")" = A500B2 ] || fail "$context: the other program's write was lost"
    check_folder "$mount_point" world.bak world.scp
  done
}

test_no_links() {
  if ! command -v strace >/dev/null; then
    echo "SKIPPED: needs strace to make hard links fail"
    exit 77
  fi
  local trial status aside
  for trial in $(seq 1 "$trials"); do
    context="no hard links, trial $trial"
    rm -rf "$root/save" && mkdir "$root/save"
    make_content A500B500 "$root/save/world.scp"
    make_content OLD "$root/save/world.bak"
    strace -f -o /dev/null -e trace=link,linkat,rename,renameat,renameat2 -e inject=link,linkat:error=EPERM \
      -e inject=rename,renameat,renameat2:delay_enter=1000000 \
      "$program" $(args_of A "$root/save/world.scp") >/dev/null 2>"$root/err" &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null && ! compgen -G "$root/save/~tervane-*.tmp" >/dev/null; do
      sleep 0.02
    done
    # The run is written and about to move the old backup to its work name.
    aside=$(compgen -G "$root/save/~tervane-*.tmp")
    aside=${aside%.tmp}.old
    printf 'another program\n' >"$aside"
    wait "$pid"
    status=$?
    [ "$(cat "$aside" 2>/dev/null)" = "another program" ] || fail "$context: the name that appeared was replaced"
    [ "$status" = 1 ] || fail "$context: the run exited $status: $(cat "$root/err")"
    [ "$(token_of "$root/save/world.scp") $(token_of "$root/save/world.bak")" = "A500B500 OLD" ] ||
      fail "$context: the save and its backup changed"
    check_folder "$root/save" world.bak world.scp "$(basename "$aside")"
  done
}

test_twins() {
  local trial status1 status2 slow
  for trial in $(seq 1 "$trials"); do
    context="twins, trial $trial"
    rm -rf "$root/save" && mkdir "$root/save"
    make_content A500B500 "$root/save/world.scp"
    make_content OLD "$root/save/world.bak"
    make_content A500B500 "$root/save/WORLD.scp"
    make_content OLD "$root/save/WORLD.bak"
    slow=()
    [ $((trial % 2)) -eq 0 ] && slow=("${slow_prefix[@]}")
    "${slow[@]}" "$program" $(args_of A "$root/save/world.scp") >/dev/null 2>"$root/err1" &
    local pid1=$!
    sleep "0.$(printf '%03d' $((RANDOM % 200)))"
    "$program" $(args_of B "$root/save/WORLD.scp") >/dev/null 2>"$root/err2" &
    local pid2=$!
    wait "$pid1"; status1=$?
    wait "$pid2"; status2=$?
    [ "$status1" = 0 ] || fail "$context: the run on world.scp exited $status1: $(cat "$root/err1")"
    [ "$status2" = 0 ] || fail "$context: the run on WORLD.scp exited $status2: $(cat "$root/err2")"
    local state
    state="$(token_of "$root/save/world.scp") $(token_of "$root/save/world.bak")"
    state+=" $(token_of "$root/save/WORLD.scp") $(token_of "$root/save/WORLD.bak")"
    [ "$state" = "A1B500 A500B500 A500B2 A500B500" ] || fail "$context: the saves and backups are [$state]"
    check_folder "$root/save" WORLD.bak WORLD.scp world.bak world.scp
  done
}

# Three small saves and the arguments of a call on them: sets saves and call_args.
three_saves() {  # three_saves run|unchanged|preview
  local name
  rm -rf "$root/save" && mkdir "$root/save"
  saves=()
  for name in a b c; do
    printf 'KEYA=500\r\n' >"$root/save/$name.scp"
    printf 'OLD\r\n' >"$root/save/$name.bak"
    saves+=("$root/save/$name.scp")
  done
  case $1 in
    run) call_args=(-k KEYA -s 1) ;;
    unchanged) call_args=(-k NONE) ;;
    preview) call_args=(-k KEYA -s 1 --dry-run) ;;
  esac
}

# One call on three small saves, stopped by a SIGINT that strace sends as the program makes the
# when-th call of syscall. Checks what the call must leave, whatever moment that was: each save
# either ran (its log ends in its count; a run rewrote it) or is named as stopped and untouched;
# the named ones are the last ones; with any named the call exits 1 and shows no total over all.
# Sets outcome to what came of the first save (1 ran, 0 not), how many were named, and whether
# the second one's run began (1) or not (0).
stop_at() {  # stop_at run|unchanged|preview SYSCALL WHEN
  local how=$1 status name named=0 ran expected began
  three_saves "$how"
  strace -f -qq -o /dev/null -e trace="$2" -e inject="$2:signal=SIGINT:when=$3" \
    "$program" "${call_args[@]}" "${saves[@]}" >"$root/out" 2>"$root/err"
  status=$?
  context="$how, SIGINT at $2 number $3"
  if [ "$status" = 130 ]; then
    # Before the program took the signal over: nothing was done.
    for name in a b c; do
      [ "$(cat "$root/save/$name.scp")" = $'KEYA=500\r' ] || fail "$context: ended by the signal and $name.scp changed"
    done
    outcome="early 0 0"
    return
  fi
  for name in a b c; do
    if grep -qF "$root/save/$name.scp: Работа прервана. Файл оставлен без изменений." "$root/err"; then
      named=$((named + 1))
      [ "$(cat "$root/save/$name.scp")" = $'KEYA=500\r' ] || fail "$context: $name.scp is named as stopped but changed"
      [ "$(cat "$root/save/$name.bak")" = $'OLD\r' ] || fail "$context: $name.bak is named as stopped but changed"
    else
      [ "$named" = 0 ] || fail "$context: $name.scp ran after a save that was stopped"
      expected=$'KEYA=500\r'
      [ "$how" = run ] && expected=KEYA=1$'\r'
      [ "$(cat "$root/save/$name.scp")" = "$expected" ] || fail "$context: $name.scp ran, and holds [$(cat "$root/save/$name.scp")]"
    fi
    [ "$name" = a ] && ran=$((1 - named))
  done
  [ "$(grep -c "^Всего изменено: " "$root/out")" = $((3 - named)) ] ||
    fail "$context: $((3 - named)) saves ran, and the counts shown are: $(grep "^Всего" "$root/out")"
  if [ "$named" = 0 ]; then
    [ "$status" = 0 ] || fail "$context: every save ran, and the call exited $status: $(cat "$root/err")"
    grep -qF "Всего изменено во всех файлах: " "$root/out" || fail "$context: every save ran, and no total over all was shown"
  else
    [ "$status" = 1 ] || fail "$context: $named saves were not run, and the call exited $status"
    if grep -qF "Всего изменено во всех файлах" "$root/out"; then fail "$context: a total over all after a stop"; fi
  fi
  began=0
  grep -qF "Октрыли файл: $root/save/b.scp" "$root/out" && began=1
  outcome="$ran $named $began"
}

test_stop_points() {
  if [ "$mode" != native ] || ! command -v strace >/dev/null || ! command -v python3 >/dev/null; then
    echo "SKIPPED: needs the native program, strace to send a signal at a chosen system call and python3"
    exit 77
  fi
  local trial how when late last status
  for trial in $(seq 1 "$trials"); do
    # Inside the first run's swap (its first link sets the old backup aside; its first rename
    # swaps the new content in): the run ends as it began, and the two after it do not start.
    for syscall in link rename; do
      context="run, SIGINT at the first $syscall"
      stop_at run "$syscall" 1
      note "$syscall-${outcome// /-}"
      [ "$outcome" = "1 2 0" ] || fail "$context: not the first save run and the two after it named: [$outcome]"
    done
    # The closes around the end of the first save's run, in a run that changes nothing and in a
    # preview: after its last look for a stop, it closes its files. They are found in a call
    # without the signal: the last closes before the second save's claim (its first flock).
    for how in unchanged preview; do
      three_saves "$how"
      strace -f -qq -o "$root/trace" -e trace=close,flock "$program" "${call_args[@]}" \
        "${saves[@]}" >/dev/null 2>&1
      last=$(awk '/flock\(/ && ++claims == 2 { print closes; exit } /close\(/ { ++closes }' "$root/trace")
      [ -n "$last" ] || { fail "$how: no second claim in a call without the signal"; continue; }
      late=0
      for when in $(seq $((last > 6 ? last - 6 : 1)) "$last"); do
        stop_at "$how" close "$when"
        note "$how-${outcome// /-}"
        [ "$outcome" = "1 2 0" ] && late=1
      done
      [ "$late" = 1 ] || fail "$how: no close came after the first save's last look for a stop"
    done
    # A reader that closes the rewritten text: the filter fails, and the save after it is not run.
    context="filter into a closed output, trial $trial"
    rm -rf "$root/save" && mkdir "$root/save"
    printf 'KEYA=500\r\n' >"$root/save/a.scp"
    "$program" -q -k KEYA -s 1 - "$root/save/a.scp" <"$root/expected-A500B500" 2>"$root/err" |
      head -c 10 >/dev/null
    status=${PIPESTATUS[0]}
    [ "$status" = 1 ] || fail "$context: exit $status"
    grep -qF -- "-: не удалось записать стандартный вывод (Broken pipe)" "$root/err" || fail "$context: $(cat "$root/err")"
    grep -qF "$root/save/a.scp: Работа прервана. Файл оставлен без изменений." "$root/err" ||
      fail "$context: the save after the filter is not named: $(cat "$root/err")"
    [ "$(cat "$root/save/a.scp")" = $'KEYA=500\r' ] || fail "$context: the save after the filter was run"
    check_folder "$root/save" a.scp
    # The report of a call stopped in the first run's swap: that run ends and changed its save,
    # the two after it are stopped, and the JSON document says so (read by Python's parser).
    context="report of a call stopped in the first swap, trial $trial"
    three_saves run
    strace -f -qq -o /dev/null -e trace=link -e inject=link:signal=SIGINT:when=1 \
      "$program" --json "${call_args[@]}" "${saves[@]}" >"$root/out" 2>"$root/err"
    status=$?
    [ "$status" = 1 ] || fail "$context: exit $status: $(cat "$root/err")"
    python3 - "$root/out" "${saves[@]}" <<'PYTHON' || fail "$context: $(cat "$root/out")"
import json
import sys
report = json.load(open(sys.argv[1]))
files = report["files"]
assert report["exit_status"] == 1, report
assert [f["path"] for f in files] == sys.argv[2:], files
assert [f["outcome"] for f in files] == ["changed", "stopped", "stopped"], files
assert files[0]["backup"] and not files[0]["error"], files
assert all(f["error"] and f["backup"] is None for f in files[1:]), files
PYTHON
  done
}

test_mixed() {
  if [ "$mode" != wine ] || [ ! -x "$native_program" ]; then
    echo "SKIPPED: needs the Windows program under Wine and the native program ($native_program)"
    exit 77
  fi
  local trial first status_exe status_native pid_exe pid_native state ok expected ops slow before
  for trial in $(seq 1 "$trials"); do
    for first in exe native; do
      context="$first first, trial $trial"
      before=$failures
      rm -rf "$root/save" && mkdir "$root/save"
      make_content A500B500 "$root/save/world.scp"
      make_content OLD "$root/save/world.bak"
      slow=()
      # Its folder's flush after the swap waits too, so that the Windows program, waiting, claims
      # the new content before the native one can.
      [ $((trial % 2)) -eq 0 ] && command -v strace >/dev/null && slow=(strace -f -o /dev/null
        -e trace=rename,renameat,renameat2,link,linkat,unlink,unlinkat,fsync
        -e inject=rename,renameat,renameat2,link,linkat,unlink,unlinkat:delay_enter=200000
        -e inject=fsync:delay_exit=60000)
      # The Windows program takes a while to start under Wine: the native one starts at a random
      # moment within it, or the other way round.
      if [ "$first" = exe ]; then
        cli $(args_of A "$root/save/world.scp") >"$root/out1" 2>"$root/err1" &
        pid_exe=$!
        sleep "0.$(printf '%03d' $((50 + RANDOM % 900)))"
        "${slow[@]}" "$native_program" $(args_of B "$root/save/world.scp") >"$root/out2" 2>"$root/err2" &
        pid_native=$!
      else
        "${slow[@]}" "$native_program" $(args_of B "$root/save/world.scp") >"$root/out2" 2>"$root/err2" &
        pid_native=$!
        sleep "0.0$((RANDOM % 10))"
        cli $(args_of A "$root/save/world.scp") >"$root/out1" 2>"$root/err1" &
        pid_exe=$!
      fi
      wait "$pid_exe"; status_exe=$?
      wait "$pid_native"; status_native=$?
      note "exe-$status_exe-native-$status_native"
      [ "$status_exe" = 0 ] || fail "$context: the Windows program exited $status_exe: $(cat "$root/err1")"
      [ "$status_native" = 0 ] || fail "$context: the native program exited $status_native: $(cat "$root/err2")"
      ops=()
      [ "$status_exe" = 0 ] && ops+=(A)
      [ "$status_native" = 0 ] && ops+=(B)
      state="$(token_of "$root/save/world.scp") $(token_of "$root/save/world.bak")"
      ok=0
      while read -r expected; do [ "$state" = "$expected" ] && ok=1; done < <(end_states "A500B500 OLD" "${ops[@]}")
      [ $ok = 1 ] || fail "$context: save and backup are [$state], which no order of [${ops[*]}] gives"
      check_folder "$root/save" world.bak world.scp
      if [ "$failures" != "$before" ]; then
        echo "The Windows program's log:" >&2
        cat "$root/out1" >&2
        echo "The native program's log:" >&2
        cat "$root/out2" >&2
      fi
    done
  done
}

"test_${test_name//-/_}"
echo "$test_name ($mode): $trials trials, $failures failures; outcomes: ${!seen[*]} = ${seen[*]}"
[ "$failures" = 0 ]

#!/usr/bin/env bash
# The command-line program on the volumes players keep saves on, each a real image mounted through
# FUSE (volume_fixture.sh): fat32, exfat and ntfs. On each volume, every step below starts on a
# fresh save in a folder of its own and ends with the save and its backup as the runs, carried out
# one after the other, give, the owner, group and permissions of the save kept, and nothing else
# left in the folder.
#   run         a run rewrites the save and keeps the old content as the backup;
#   second-run  a second run changes nothing: the save and its backup keep their bytes and times;
#   restore     --restore swaps the save and its backup, and a second --restore swaps them back;
#   dry-run     --dry-run prints what the run prints and writes nothing;
#   several     several saves in one call, each with its own backup;
#   killed      a run or a restore killed (SIGKILL, by strace) at each of its renames, links,
#               unlinks, flushes and owner or permission calls in turn, then a normal run, which on
#               exFAT names the save in capitals and finds what the killed run left all the same;
#   at-once     two runs at once on one save, one slowed down at its renames, links and unlinks;
#   case        World.cfg beside world.scp: where the volume folds case they share one backup and
#               the warning names World.cfg; elsewhere they are two files and nothing is said;
#   window      (wine) the window's ordinary run, confirmed: its log and count, the rewritten save.
# Native, the program runs on the mounted folder; under Wine (wine), the Windows program runs on a
# drive letter mapped to it in the prefix, as a Windows player's drive, for the steps run,
# second-run and restore, and window where WINDOW_TESTS (the window tests' program) is given.
# Usage: volumes_test.sh PROGRAM native|wine fat32|exfat|ntfs [STEP...] [--window WINDOW_TESTS]
set -uo pipefail
program=$1
mode=$2
kind=$3
shift 3
window_tests=""
steps=()
while [ $# -gt 0 ]; do
  case $1 in
    --window) window_tests=$2; shift 2 ;;
    *) steps+=("$1"); shift ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
source "$here/volume_fixture.sh"

if [ ${#steps[@]} -eq 0 ]; then
  if [ "$mode" = wine ]; then
    steps=(run second-run restore)
  else
    steps=(run second-run restore dry-run several killed at-once case)
  fi
fi
if [ "$mode" = native ] && ! command -v strace >/dev/null; then
  echo "FAILED: strace is needed (bash scripts/install-packages.sh strace)" >&2
  exit 1
fi

root=$(mktemp -d)
# Only this shell cleans up: a copy of it in the background, killed, would run the trap too.
main_shell=$BASHPID
drive=""
watchdog=""
cleanup() {
  [ "$BASHPID" = "$main_shell" ] || return
  trap '' INT TERM HUP  # the clean-up itself goes to its end
  [ -n "$watchdog" ] && pkill -P "$watchdog"  # its sleep, and so the watchdog
  [ -n "$drive" ] && rm -f "$drive"
  volume_unmount
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# A driver that hangs must not leave its mount behind, as CTest's kill at its time-out (300 s)
# would: before that, the test stops what it started and ends itself, cleaning up.
limit=${TERVANE_VOLUME_TEST_SECONDS:-240}
(
  sleep "$limit" || exit  # its sleep ended early: the test is over
  echo "FAILED: $kind: still running after $limit s" >&2
  kill -TERM "$main_shell"
  pkill -TERM -P "$main_shell"  # the step's programs, and this watchdog last
) &
watchdog=$!
volume_mount "$kind" "$root"
save_folder=$volume/saves

if [ "$mode" = wine ]; then
  source "$here/../../scripts/wine-env.sh"
  # A drive letter of its own per volume kind, so that the kinds can run side by side.
  case $kind in fat32) letter=r ;; exfat) letter=s ;; ntfs) letter=t ;; esac
  drive="$WINEPREFIX/dosdevices/$letter:"
  rm -f "$drive"
  ln -s "$volume" "$drive"
  as_given() {  # as_given ARG: a path below the volume as a path on the drive letter
    local arg=$1
    if [[ $arg == "$volume"* ]]; then
      arg="${letter^^}:${arg#"$volume"}"
      arg=${arg//\//\\}
    fi
    printf '%s' "$arg"
  }
  cli() {
    local args=() arg
    for arg in "$@"; do args+=("$(as_given "$arg")"); done
    wine "$program" "${args[@]}"
  }
else
  as_given() { printf '%s' "$1"; }
  cli() { "$program" "$@"; }
fi

failures=0
fail() {
  echo "FAILED: $kind, $context: $*" >&2
  failures=$((failures + 1))
}

source "$here/token_saves.sh"
token_saves_init "$root" 300 1
state_of() {  # state_of NAME: the tokens of the save NAME.scp and its backup NAME.bak
  echo "$(token_of "$save_folder/$1.scp") $(token_of "$save_folder/$1.bak")"
}
# A fresh folder with the save world.scp (A500B500) and its old backup world.bak (OLD).
fresh_save() {
  rm -rf "$save_folder"
  mkdir "$save_folder"
  make_content A500B500 "$save_folder/world.scp"
  make_content OLD "$save_folder/world.bak"
  owner_before=$(stat -c '%u:%g %a' "$save_folder/world.scp")
}
# Exactly these names in the save folder and their kept copies, nothing stray; on a volume that
# folds case the names are compared so too, as the volume may keep either spelling.
check_folder() {  # check_folder NAMES...
  local expected actual
  expected=$( (printf '%s\n' "$@"; kept_folders "$save_folder" "$@") | sort -f | tr '\n' ' ')
  actual=$(ls -A "$save_folder" | sort -f | tr '\n' ' ')
  if volume_folds_case; then
    expected=${expected,,}
    actual=${actual,,}
  fi
  [ "$actual" = "$expected" ] || fail "the folder holds [$actual], not [$expected]"
}
# check_state EXPECTED [NAME]: the state of the save and its backup, read through NAME.scp and
# NAME.bak (world), the save's owner and permissions, and nothing stray.
check_state() {
  local state name=${2:-world}
  state=$(state_of "$name")
  [ "$state" = "$1" ] || fail "the save and its backup are [$state], not [$1]"
  [ "$(stat -c '%u:%g %a' "$save_folder/$name.scp")" = "$owner_before" ] ||
    fail "the save's owner and permissions changed from $owner_before"
  check_folder world.bak world.scp
}
run_ok() {  # run_ok OPERATION SAVE: runs it and expects success
  cli $(args_of "$1" "$2") >"$root/out" 2>"$root/err" ||
    fail "the run ($1) exited $?: $(cat "$root/err")"
}

step_run() {
  fresh_save
  run_ok A "$save_folder/world.scp"
  grep -qF "Октрыли файл: $(as_given "$save_folder/world.scp")..." "$root/out" &&
    grep -q "Всего изменено: 1" "$root/out" || fail "the log is not the run's: $(cat "$root/out")"
  check_state "A1B500 A500B500"
}

step_second_run() {
  fresh_save
  run_ok A "$save_folder/world.scp"
  # A time long past, which any write or swap would replace: FAT's file ids change as a file is
  # looked up anew, and its 2-second times could not tell a swap in the same tick.
  touch -d "2020-01-01 12:00:00" "$save_folder/world.scp" "$save_folder/world.bak" ||
    fail "the times could not be set"
  local times
  times=$(stat -c %Y "$save_folder/world.scp" "$save_folder/world.bak")
  run_ok A "$save_folder/world.scp"
  check_state "A1B500 A500B500"
  [ "$(stat -c %Y "$save_folder/world.scp" "$save_folder/world.bak")" = "$times" ] ||
    fail "the second run touched the save or its backup"
}

step_restore() {
  fresh_save
  run_ok A "$save_folder/world.scp"
  run_ok R "$save_folder/world.scp"
  check_state "A500B500 A1B500"
  run_ok R "$save_folder/world.scp"
  check_state "A1B500 A500B500"
}

step_dry_run() {
  fresh_save
  cli --dry-run $(args_of A "$save_folder/world.scp") >"$root/dry" 2>"$root/err" ||
    fail "the dry run exited $?: $(cat "$root/err")"
  check_state "A500B500 OLD"
  run_ok A "$save_folder/world.scp"
  cmp -s "$root/dry" "$root/out" || fail "the dry run printed [$(cat "$root/dry")], the run [$(cat "$root/out")]"
}

step_several() {
  fresh_save
  make_content A500B2 "$save_folder/other.scp"
  make_content A1B2 "$save_folder/third.scp"
  cli $(args_of A "$save_folder/world.scp") "$save_folder/other.scp" "$save_folder/third.scp" \
    >"$root/out" 2>"$root/err" || fail "the run on three saves exited $?: $(cat "$root/err")"
  [ "$(state_of world)" = "A1B500 A500B500" ] || fail "the first save and its backup are [$(state_of world)]"
  [ "$(state_of other)" = "A1B2 A500B2" ] || fail "the second save and its backup are [$(state_of other)]"
  # The third save had nothing to change: no backup.
  [ "$(state_of third)" = "A1B2 -" ] || fail "the third save and its backup are [$(state_of third)]"
  check_folder other.bak other.scp third.scp world.bak world.scp
}

# The calls at which a run is killed in turn: each changes what stands on the volume, or makes it
# durable.
kill_calls=rename,renameat,renameat2,link,linkat,unlink,unlinkat,fsync,fdatasync,chown,fchown,fchownat,chmod,fchmod,fchmodat
step_killed() {
  local operation point status expected name=world
  # On exFAT the next run names the save in other letters: it finds what the killed run left all
  # the same. Not on fusefat: after a rename it keeps the file's old short name (WORLD.SCP for
  # world.bak), so that any other spelling of world.scp leads to the backup.
  [ "$kind" = exfat ] && name=WORLD
  for operation in A R; do
    for point in $(seq 1 20); do
      context="$operation killed at its call $point"
      fresh_save
      # In a shell of its own, which says "Killed" where no one reads it.
      (strace -f -o /dev/null -e trace="$kill_calls" -e inject="$kill_calls:signal=KILL:when=$point" \
        "$program" $(args_of "$operation" "$save_folder/world.scp") >/dev/null 2>&1; exit $?) 2>/dev/null
      status=$?
      run_ok "$operation" "$save_folder/$name.scp"
      # The killed run either did all or nothing; the next one then did its own. The files are read
      # through the names the next run gave them: FUSE keeps a name it looked up for a moment.
      expected=$(apply "$operation" $(apply "$operation" A500B500 OLD))
      [ "$status" = 0 ] || [ "$(state_of "$name")" = "$expected" ] ||
        expected=$(apply "$operation" A500B500 OLD)
      check_state "$expected" "$name"
      # A run that reached its end was never killed: every point has been tried.
      [ "$status" = 0 ] && break
    done
    [ "$point" -gt 2 ] || fail "$operation: killed at only $point calls"
  done
}

# Through one spelling only: where a FUSE driver folds case, the kernel sees two spellings as two
# files, whose locks never meet, so two runs through two spellings at once are not kept apart.
step_at_once() {
  local trial slow status1 status2 state ok
  for trial in 1 2 3 4; do
    context="two runs at once, trial $trial"
    fresh_save
    slow=()
    # Each rename, link and unlink of the slowed run waits 0.2 s, so that the other acts inside its
    # swap if nothing keeps it out.
    [ $((trial % 2)) = 0 ] && slow=(strace -f -o /dev/null
      -e trace=rename,renameat,renameat2,link,linkat,unlink,unlinkat
      -e inject=rename,renameat,renameat2,link,linkat,unlink,unlinkat:delay_enter=200000)
    "${slow[@]}" "$program" $(args_of A "$save_folder/world.scp") >/dev/null 2>"$root/err1" &
    local pid1=$!
    "$program" $(args_of B "$save_folder/world.scp") >/dev/null 2>"$root/err2" &
    local pid2=$!
    wait "$pid1"; status1=$?
    wait "$pid2"; status2=$?
    [ "$status1" = 0 ] || fail "the first run exited $status1: $(cat "$root/err1")"
    [ "$status2" = 0 ] || fail "the second run exited $status2: $(cat "$root/err2")"
    state=$(state_of world)
    ok=0
    [ "$state" = "$(apply B $(apply A A500B500 OLD))" ] && ok=1
    [ "$state" = "$(apply A $(apply B A500B500 OLD))" ] && ok=1
    [ $ok = 1 ] || fail "the save and its backup are [$state], which neither order gives"
    check_folder world.bak world.scp
  done
}

step_case() {
  fresh_save
  make_content A500B2 "$save_folder/World.cfg"
  cli $(args_of A "$save_folder/world.scp") >"$root/out" 2>"$root/err" ||
    fail "the run exited $?: $(cat "$root/err")"
  if volume_folds_case; then
    # World.bak is world.bak here: a run on World.cfg would replace this save's backup.
    grep -q "World.cfg" "$root/err" || fail "no warning names World.cfg: [$(cat "$root/err")]"
  else
    [ ! -s "$root/err" ] || fail "a warning for a file of its own backup: [$(cat "$root/err")]"
  fi
  [ "$(token_of "$save_folder/World.cfg")" = A500B2 ] || fail "World.cfg changed"
  rm "$save_folder/World.cfg"
  check_state "A1B500 A500B500"
}

step_window() {
  [ -n "$window_tests" ] || { fail "no window tests' program given"; return; }
  fresh_save
  TERVANE_VOLUME_SAVE="${letter^^}:\\saves\\world.scp" wine "$window_tests" \
    --gtest_filter='VolumeRunTest.*' >"$root/out" 2>&1 || fail "the window's run failed: $(cat "$root/out")"
  grep -q "\[  PASSED  \] 1 test" "$root/out" || fail "the window's run did not pass: $(cat "$root/out")"
  check_state "A1B500 A500B500"
}

for step in "${steps[@]}"; do
  context=$step
  before=$failures
  "step_${step//-/_}"
  [ "$failures" = "$before" ] && echo "$kind ($mode): $step passed"
done
echo "$kind ($mode): ${#steps[@]} steps, $failures failures"
[ "$failures" = 0 ]

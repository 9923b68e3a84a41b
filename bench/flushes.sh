#!/usr/bin/env bash
# The flushes of one run of the command-line program: how many (of the file, of the folder) and
# what they cost on the disk that holds FOLDER, for a run on a save with an old backup, a run
# without one, a --restore, and a run that changes nothing (which flushes nothing). Each flush is
# timed by strace (-T, the time inside the call); the figures are the median over RUNS runs of
# each kind. A folder on tmpfs flushes nothing: give one on the disk.
# Usage: flushes.sh PROGRAM [FOLDER] [RUNS]
set -euo pipefail
program=$(realpath "$1")
parent=${2:-${TMPDIR:-/tmp}}
runs=${3:-5}
folder=$(mktemp -d "$parent/tervane-flushes-XXXXXX")
trap 'rm -rf "$folder"' EXIT
folder=$(realpath "$folder")

# A save of about 10 KB, so that its flushes are those of a small file.
make_save() {  # make_save VALUE FILE
  {
    printf '[WORLD 1]\r\nTIMER=%s\r\n' "$1"
    for i in $(seq 1 200); do printf 'GOLD=%d\r\n; a comment line that makes the save larger\r\n' "$i"; done
  } >"$2"
}

# One traced run in the folder: prints "FILE_FLUSHES FOLDER_FLUSHES FILE_MS FOLDER_MS".
traced_run() {  # traced_run ARGS...
  local trace=$folder/trace
  (cd "$folder" && strace -f -qq -y -T -e trace=fsync,fdatasync -o "$trace" "$program" "$@" \
    >/dev/null)
  awk -v folder="$folder" '
    /(fsync|fdatasync)\(/ && / = 0 / {
      path = $0; sub(/^[^<]*</, "", path); sub(/>.*$/, "", path)
      took = $NF; gsub(/[<>]/, "", took)
      if (path == folder) { folder_count++; folder_ms += took * 1000 }
      else { file_count++; file_ms += took * 1000 }
    }
    END { printf "%d %d %.2f %.2f\n", file_count, folder_count, file_ms, folder_ms }' "$trace"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {  # measure LABEL SETUP ARGS...: SETUP lays the folder out before each run
  local label=$1 setup=$2 i results=()
  shift 2
  for ((i = 0; i < runs; i++)); do
    rm -f "$folder"/save.* "$folder"/~tervane-*
    $setup
    sync
    results+=("$(traced_run "$@")")
  done
  local counts file_ms folder_ms
  counts=$(printf '%s\n' "${results[0]}" | awk '{ print $1 " of the file, " $2 " of the folder" }')
  file_ms=$(printf '%s\n' "${results[@]}" | awk '{ print $3 }' | median)
  folder_ms=$(printf '%s\n' "${results[@]}" | awk '{ print $4 }' | median)
  printf '  %-32s %-30s file %7.2f ms, folder %7.2f ms\n' "$label" "$counts" "$file_ms" "$folder_ms"
}

with_backup() { make_save 500 "$folder/save.scp"; printf 'OLD\r\n' >"$folder/save.bak"; }
without_backup() { make_save 500 "$folder/save.scp"; }
unchanged() { make_save 1 "$folder/save.scp"; printf 'OLD\r\n' >"$folder/save.bak"; }

echo "The flushes of one run, a save of about 10 KB in $folder" \
  "($(stat -f -c %T "$folder")), median of $runs runs (times inside the calls, under strace):"
measure "a run, the save has a backup" with_backup save.scp
measure "a run, the save has no backup" without_backup save.scp
measure "a --restore" with_backup --restore save.scp
measure "a run that changes nothing" unchanged save.scp

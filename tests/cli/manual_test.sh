#!/usr/bin/env bash
# The manual page and the bash completion against the program's own --help: the page renders
# without warnings, has the sections of a manual page and describes every option the help lists;
# the completion offers every option, short ones too, and file names for FILE.
# Usage: manual_test.sh PROGRAM MANUAL_PAGE COMPLETION. Exit 77 (skipped) without man or
# bash-completion.
set -uo pipefail
program=$1 manual=$2 completion=$3
command -v man >/dev/null && command -v col >/dev/null || { echo "no man, col: skipped"; exit 77; }
[ -f /usr/share/bash-completion/bash_completion ] || { echo "no bash-completion: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}

MANWIDTH=100 man --warnings -l "$manual" 2>"$work/warnings" | col -b >"$work/man.txt"
cat "$work/warnings" >&2
check "the manual page renders without warnings" test ! -s "$work/warnings"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
  check "the manual page has $section" grep -qx "$section" "$work/man.txt"
done
check "the manual page is no copy of --help" bash -c "! grep -q 'Positionals:' '$work/man.txt'"
options=$("$program" --help | sed -nE 's/^  (-[^ ]+).*/\1/p' | tr ',' '\n' | sort -u)
for option in $options; do
  check "the manual page describes $option" grep -q -- "$option\\b" "$work/man.txt"
done

completions() {
  (cd "$work" && PATH="$(dirname "$program"):$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _tervane_line_changer_cli "$1" "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@")
}
touch "$work/tervaneworld.scp"
check "-<TAB> offers every option, short and long" \
  test "$(completions "$program" - | sort -u)" = "$options"
check "the completion finishes an option" test "$(completions "$program" --sec)" = "--section"
check "the completion offers nothing for the value of --section" \
  test "$(completions "$program" --section '')" = ""
check "the completion offers file names for FILE" \
  test "$(completions "$program" -q terv)" = "tervaneworld.scp"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The players' read-me (docs/player-readme.md, the zip's README.txt) against the program's own
# --help, so that it cannot drift from it: each of its command-line sections, the Russian and the
# English one, gives the usage line's FILE... and describes every option the help lists, short and
# long, and the FILE "-" and Windows' /?.
# Usage: readme_test.sh PROGRAM PLAYER_README
set -uo pipefail
program=$1 readme=$2
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}

help=$("$program" --help)
options=$(sed -nE 's/^  (-[^ ]+).*/\1/p' <<<"$help" | tr ',' '\n' | sort -u)
files=$(sed -nE 's/^Usage: tervane-line-changer-cli \[OPTIONS\] (.*)$/\1/p' <<<"$help")
check "the help has its usage line and options" test -n "$files" -a -n "$options"
# A section runs from its heading to the next heading.
section() { awk -v heading="$1" '$0 == heading { on = 1; next } /^#/ { on = 0 } on' "$readme"; }
for heading in "## Командная строка" "## The command line"; do
  text=$(section "$heading")
  check "$heading: the read-me has it" test -n "$text"
  check "$heading: the usage line ends in $files" \
    grep -qxF "    tervane-line-changer-cli [options] $files" <<<"$text"
  for option in $options; do
    check "$heading: the read-me describes $option" grep -qE -- "\`$option( [A-Z]+)?\`" <<<"$text"
  done
  check "$heading: the read-me describes FILE -" grep -qF -- '`-`' <<<"$text"
  check "$heading: the read-me describes /?" grep -qF -- '`/?`' <<<"$text"
done
[ "$failures" -eq 0 ]

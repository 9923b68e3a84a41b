#!/usr/bin/env bash
# The host's symbolic links as the Windows program meets them under Wine, where they cannot be made
# from inside: a save behind a link is rewritten where the link leads and the link stays a link; a
# dangling link at the backup name is replaced like any old backup.
# Usage: wine_links_test.sh PROGRAM.exe
set -euo pipefail
program=$1
source "$(dirname "$0")/../../scripts/wine-env.sh"
root=$(mktemp -d "$WINEPREFIX/drive_c/tervane-links-XXXXXX")
trap 'rm -rf "$root"' EXIT
windows_root="C:\\$(basename "$root")"
failed=0
expect() {  # expect DESCRIPTION COMMAND...
  if ! "${@:2}"; then
    echo "FAILED: $1" >&2
    failed=1
  fi
}

mkdir "$root/real"
printf 'TIMER=500\r\n' >"$root/real/world.scp"
ln -s "$root/real/world.scp" "$root/link.scp"
ln -s "$root/real/missing.txt" "$root/real/world.bak"
wine "$program" "$windows_root\\link.scp" || expect "the run succeeds" false

expect "the link is still a link" test -L "$root/link.scp"
expect "the file behind the link is rewritten" cmp -s "$root/real/world.scp" <(printf 'TIMER=1\r\n')
expect "its backup is beside it, no longer a link" test ! -L "$root/real/world.bak"
expect "its backup holds the former content" \
  cmp -s "$root/real/world.bak" <(printf 'TIMER=500\r\n')
expect "nothing else is left" test "$(ls -A "$root" | tr '\n' ' ')" = "link.scp real "
expect "nothing else is left beside the file" \
  test "$(ls -A "$root/real" | tr '\n' ' ')" = "world.bak world.scp "
exit "$failed"

#!/usr/bin/env bash
# Checks the layout of the tree: C++ sources as clang-format 14 lays them out with .clang-format,
# and every text file as .editorconfig says (no tab, no blank or CR at a line's end, a line break
# at the end). Prints what differs and exits non-zero when anything does. Lay a C++ file out with
# `clang-format -i FILE`.
set -euo pipefail
cd "$(dirname "$0")/.."

# The files of the tree: those git tracks and those it would track; the fuzz inputs are data.
mapfile -t files < <(git ls-files --cached --others --exclude-standard |
  grep -v -E '^fuzz/corpus/|\.(png|ico)$' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
mapfile -t cpp < <(printf '%s\n' "${files[@]}" | grep -E '\.(cpp|h)$')

status=0
if ! clang-format --dry-run --Werror "${cpp[@]}"; then
  echo "Not laid out as clang-format lays it out: run clang-format -i on the files above." >&2
  status=1
fi
python3 - "${files[@]}" <<'PY' || status=1
import sys
bad = False
for name in sys.argv[1:]:
    data = open(name, 'rb').read()
    for number, line in enumerate(data.split(b'\n'), 1):
        if b'\t' in line:
            print(f'{name}:{number}: a tab (indent with spaces)'); bad = True
        if line.rstrip() != line:
            print(f'{name}:{number}: a blank or a CR at the end of the line'); bad = True
    if data and not data.endswith(b'\n'):
        print(f'{name}: no line break at the end'); bad = True
sys.exit(1 if bad else 0)
PY
[ $status -eq 0 ] && echo "Format check: ${#files[@]} files (${#cpp[@]} C++): all laid out."
exit $status

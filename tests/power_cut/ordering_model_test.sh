#!/usr/bin/env bash
# The ordering-model power-cut harness (ordering_model.py) as a test of the command-line program:
#   ordering_model_test.sh PROGRAM           every state a power cut may leave in every case is
#                                            good, and the next run puts it right, with hard
#                                            links and with every link failing (as on FAT);
#   ordering_model_test.sh PROGRAM control   the negative control: the same with the program's
#                                            flushes made no-ops from outside (eatmydata) must
#                                            find failing states, or the harness sees nothing.
# Exits 77, saying why, where a tool it needs is missing (python3, strace that may trace, and
# eatmydata for the control); scripts/install-packages.sh installs them.
set -uo pipefail
program=$1
mode=${2:-model}
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONDONTWRITEBYTECODE=1  # nothing written into the source tree

skip() {
  echo "Skipped: $*"
  exit 77
}
command -v python3 >/dev/null || skip "python3 is not installed"
command -v strace >/dev/null || skip "strace is not installed"
strace -f -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here (no ptrace)"
if [ "$mode" = control ]; then
  command -v eatmydata >/dev/null || skip "eatmydata is not installed"
  # Two cases are enough to show that the harness sees missing flushes, in a few seconds.
  exec python3 "$here/ordering_model.py" --program "$program" --wrapper eatmydata \
    --expect-failures --show 1 --case run-with-backup --case restore
fi
# On a file system with hard links, and once more with every link failing, as on FAT and exFAT,
# where the program renames instead.
status=0
python3 "$here/ordering_model.py" --program "$program" || status=1
python3 "$here/ordering_model.py" --program "$program" --without-links || status=1
exit $status

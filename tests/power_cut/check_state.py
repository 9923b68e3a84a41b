#!/usr/bin/env python3
"""Says whether a folder that a power cut left is good, and whether the next run puts it right.

Contract (Python 3, standard library only; used by every power-cut harness):

  check_crash(case, folder, runs_done=0) -> Crash
      The folder as the cut left it. Good when it is a state that the case's runs pass through:
      for some state i of the case (states[i], at or after the runs_done-th command succeeded):
        - the save's name holds states[i].save, and the content states[i].backup is at the backup
          name or set aside at a ~tervane-*.old name (the backup name may then be a second name of
          the save, or free); or the save is under the backup name, its own name free, beside a
          ~tervane-*.tmp (a swap by two renames cut in its middle), the earlier backup set aside;
        - or the save's name holds the next state's save content and the backup name its backup
          (the original), the step done; an earlier backup may still be set aside.
      The save and the backup keep the save's permissions (cases.SAVE_MODE). Nothing else is in
      the folder but the program's own ~tervane-*.tmp and ~tervane-*.old. runs_done is the number
      of the case's commands that reported success before the cut: their results must be on the
      disk ("done means on the disk"). Crash.problems is empty when good; Crash.states holds the
      states the folder stands for (what a recovery starts from).

  recover(case, crash, folder, program, cut, kind) -> list of problems
      Runs the recovery in folder (a copy of the crashed folder, or the crashed folder itself):
      kind "same" runs the command that was cut (case command cut) again, "other" the other
      command (a --restore after a run, a run after a --restore). Good when the program succeeds
      and leaves the state that the command gives from a state the crash stood for, with the
      save's permissions, and nothing else in the folder: no ~tervane-* name, no lockout (a
      refusal). A --restore where no backup is left may refuse ("Резервная копия не найдена") and
      must leave the save's content as it was.

  check_and_recover(case, folder, program, runs_done, cut, work) -> Report
      Both of the above: the crash state checked, then each recovery on a copy of the folder
      (hard links kept) under work. Report.problems is empty when all is good; Report.text shows
      the state (each name, its content's token, mode and link count) and what each recovery
      printed, for the failure output.

Command line, for a shell harness:
  check_state.py --case C --folder DIR --phase crash|recovered [--completed | --runs-done N]
                 [--program PROGRAM] [--cut I] [--recovery same|other|both] [--in-place]
  --phase crash checks the folder only. --phase recovered checks it, then recovers (needs
  --program; --cut is the 0-based command the cut fell in, the last one by default): on copies in
  a temporary folder, or, with --in-place and one --recovery, in the folder itself (so that the
  caller can check the file system afterwards). --completed means every command reported success.
  Prints the state and every problem; exits 0 when good, 1 when not, 2 on wrong use.
"""

import argparse
import os
import stat
import subprocess
import sys
import tempfile
from typing import List, NamedTuple, Optional

# The tests write nothing into the source tree, not even Python's caches.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import BACKUP, CASES, SAVE, SAVE_MODE, Case, State, apply, token_of  # noqa: E402

WORK_PREFIX = "~tervane-"
NO_BACKUP_TEXT = "Резервная копия не найдена"
RECOVERY_TIMEOUT_SECONDS = 60


class Entry(NamedTuple):
    token: Optional[str]  # None for a name that is not a regular file
    mode: int
    inode: int
    links: int
    kind: str


def read_folder(folder: str) -> dict:
    """Every name in folder, with its content's token, permissions and identity."""
    entries = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        status = os.lstat(path)
        if stat.S_ISREG(status.st_mode):
            with open(path, "rb") as file:
                token = token_of(file.read())
            kind = "file"
        else:
            token, kind = None, "link" if stat.S_ISLNK(status.st_mode) else "other"
        entries[name] = Entry(token, stat.S_IMODE(status.st_mode), status.st_ino,
                              status.st_nlink, kind)
    return entries


def describe(entries: dict) -> str:
    if not entries:
        return "  (the folder is empty)"
    lines = []
    for name, entry in entries.items():
        content = entry.token if entry.kind == "file" else f"a {entry.kind}, not a file"
        if entry.token == "?":
            content = "? (bytes of no known content: cut short or lost)"
        lines.append(f"  {name}: {content}, mode {entry.mode:04o}, inode {entry.inode}, "
                     f"{entry.links} name(s)")
    return "\n".join(lines)


def is_work_name(name: str) -> bool:
    return name.startswith(WORK_PREFIX) and (name.endswith(".tmp") or name.endswith(".old"))


class Crash(NamedTuple):
    problems: List[str]
    states: List[State]
    entries: dict


def _token(entries: dict, name: str) -> Optional[str]:
    entry = entries.get(name)
    return entry.token if entry else None


def _stands_for(case: Case, entries: dict, index: int) -> Optional[State]:
    """The state the folder stands for if it is one that the cut of command index (or, for the
    last state, nothing after it) can leave; None otherwise."""
    current = case.states[index]
    save, backup = _token(entries, SAVE), _token(entries, BACKUP)
    aside = {e.token for name, e in entries.items() if is_work_name(name) and name.endswith(".old")}
    temp = any(is_work_name(name) and name.endswith(".tmp") for name in entries)
    earlier_kept = current.backup is None or current.backup == backup or current.backup in aside
    if save == current.save and earlier_kept and backup in (current.backup, current.save, None):
        return current  # not begun, or cut before the new content took the save's name
    if save is None and backup == current.save and temp and (
            current.backup is None or current.backup in aside):
        return current  # the save under the backup name, its own name free
    if index + 1 < len(case.states):
        following = case.states[index + 1]
        if following is not None and save == following.save and backup == following.backup:
            return following
    return None


def check_crash(case: Case, folder: str, runs_done: int = 0) -> Crash:
    entries = read_folder(folder)
    problems = []
    for name, entry in entries.items():
        if name not in (SAVE, BACKUP) and not is_work_name(name):
            problems.append(f"a name the program never makes: {name}")
        if name in (SAVE, BACKUP) and entry.kind != "file":
            problems.append(f"{name} is a {entry.kind}, not a file")
    states = []
    for index in range(runs_done, len(case.states)):
        state = _stands_for(case, entries, index)
        if state is not None and state not in states:
            states.append(state)
    if not states:
        reached = case.states[runs_done:]
        problems.append(
            "none of the states the runs pass through (" + "; then ".join(map(str, reached)) +
            f"): the save's name holds {_token(entries, SAVE) or 'nothing'}, the backup's name "
            f"{_token(entries, BACKUP) or 'nothing'}" +
            (f", after {runs_done} command(s) had reported success" if runs_done else ""))
    for name in (SAVE, BACKUP):
        entry = entries.get(name)
        if entry and entry.kind == "file" and entry.token != "?" and entry.mode != SAVE_MODE:
            problems.append(f"{name} has mode {entry.mode:04o}, not the save's {SAVE_MODE:04o}")
    return Crash(problems, states, entries)


def recovery_command(case: Case, cut: int, kind: str, program: str) -> tuple:
    """The operation and argument list of a recovery after a cut inside command cut."""
    if kind == "same":
        return case.operations[cut], case.command(cut, program)
    return case.other_operation(cut), case.other_command(cut, program)


def recover(case: Case, crash: Crash, folder: str, program: str, cut: int, kind: str) -> tuple:
    """Runs one recovery in folder; returns (problems, what it printed)."""
    operation, command = recovery_command(case, cut, kind, program)
    try:
        ran = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=RECOVERY_TIMEOUT_SECONDS)
        status, output = ran.returncode, ran.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return [f"the recovery ({kind}: {' '.join(command[1:])}) did not end within "
                f"{RECOVERY_TIMEOUT_SECONDS} s"], ""
    entries = read_folder(folder)
    outcome = State(_token(entries, SAVE), _token(entries, BACKUP))
    expected = [apply(operation, state) for state in crash.states]
    problems = []
    label = f"the recovery ({kind}: {' '.join(command[1:])})"
    if status != 0:
        refusal_allowed = None in expected and NO_BACKUP_TEXT in output
        unchanged = any(outcome.save == state.save for state in crash.states)
        if not (refusal_allowed and unchanged):
            problems.append(f"{label} refused (exit status {status})")
        return problems, output
    if crash.states and outcome not in expected:
        problems.append(f"{label} left {outcome}; expected " +
                        " or ".join(str(state) for state in expected if state))
    for name, entry in entries.items():
        if name not in (SAVE, BACKUP):
            problems.append(f"{label} left {name} behind")
        elif entry.kind != "file" or entry.token == "?":
            problems.append(f"{label} left {name} without a known content")
        elif entry.mode != SAVE_MODE:
            problems.append(f"{label} left {name} with mode {entry.mode:04o}")
    return problems, output


class Report(NamedTuple):
    problems: List[str]
    text: str


def copy_folder(source: str, target: str) -> None:
    # cp -a keeps hard links within the copy: a backup that is a second name of the save stays one.
    subprocess.run(["cp", "-a", source, target], check=True)


def check_and_recover(case: Case, folder: str, program: str, runs_done: int, cut: int,
                      work: str, kinds=("same", "other")) -> Report:
    crash = check_crash(case, folder, runs_done)
    problems = [f"after the cut: {problem}" for problem in crash.problems]
    text = ["The folder after the cut:", describe(crash.entries)]
    for kind in kinds:
        copy = os.path.join(work, f"recovery-{kind}")
        copy_folder(folder, copy)
        found, output = recover(case, crash, copy, program, cut, kind)
        problems += found
        command = recovery_command(case, cut, kind, program)[1]
        text.append(f"Recovery ({kind}): {' '.join(command[1:])}, which printed:")
        text.append("\n".join("  | " + line for line in output.splitlines()) or "  | (nothing)")
        text.append("  and left:")
        text.append(describe(read_folder(copy)))
    return Report(problems, "\n".join(text))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--folder", required=True)
    parser.add_argument("--phase", required=True, choices=["crash", "recovered"])
    parser.add_argument("--completed", action="store_true",
                        help="every command of the case reported success before the cut")
    parser.add_argument("--runs-done", type=int, default=0,
                        help="how many of the case's commands reported success before the cut")
    parser.add_argument("--program", help="the command-line program, for --phase recovered")
    parser.add_argument("--cut", type=int, help="the command the cut fell in (0-based)")
    parser.add_argument("--recovery", choices=["same", "other", "both"], default="both")
    parser.add_argument("--in-place", action="store_true",
                        help="recover in the folder itself (one --recovery only)")
    args = parser.parse_args()
    case = CASES[args.case]
    runs_done = len(case.operations) if args.completed else args.runs_done
    cut = args.cut if args.cut is not None else len(case.operations) - 1
    kinds = ("same", "other") if args.recovery == "both" else (args.recovery,)
    if args.phase == "recovered" and (not args.program or (args.in_place and len(kinds) != 1)):
        parser.error("--phase recovered needs --program, and --in-place one --recovery")
    if args.phase == "crash":
        crash = check_crash(case, args.folder, runs_done)
        problems, text = crash.problems, "The folder after the cut:\n" + describe(crash.entries)
    elif args.in_place:
        crash = check_crash(case, args.folder, runs_done)
        text = "The folder after the cut:\n" + describe(crash.entries)
        found, output = recover(case, crash, args.folder, os.path.abspath(args.program), cut,
                                kinds[0])
        problems = crash.problems + found
        text += f"\nRecovery ({kinds[0]}) printed:\n" + output + "and left:\n" + describe(
            read_folder(args.folder))
    else:
        with tempfile.TemporaryDirectory(prefix="tervane-recovery-") as work:
            report = check_and_recover(case, args.folder, os.path.abspath(args.program),
                                       runs_done, cut, work, kinds)
        problems, text = report.problems, report.text
    print(text)
    for problem in problems:
        print("PROBLEM: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

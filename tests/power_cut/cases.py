"""The cases that the power-cut harnesses cut off, and what each one may leave.

A case is a folder with a save (and perhaps its backup) and the commands that run on it, one after
the other, with the native command-line program. The harnesses cut the power somewhere inside those
commands; check_state.py then says whether what is left is good.

Contract (Python 3, standard library only; used by every power-cut harness):
  CASES                   the cases by name.
  case.setup(folder, program, without_links)
                          lays out the starting folder (an empty folder that exists). Where
                          case.cut_off_first is set, it does so by running the case's first
                          command under strace, killed just before its swap's rename (its save
                          then has its backup name as a second name, beside its temporary file
                          and its set-aside old backup): the case's run is then the repair of a
                          cut-off run, whose own steps the harnesses cut. Needs the program and
                          strace; the other cases need neither. without_links: the cut-off run
                          finds hard links failing, as on FAT (WITHOUT_LINKS), and renames.
  WITHOUT_LINKS           what strace is given to make every hard link fail.
  case.command(i, program, folder)
                          the argument list of the case's command i (0-based), the program given
                          by path; run it with the folder as the current folder.
  case.states             the content of each name before the first command (states[0]) and after
                          each command i has succeeded (states[i + 1]), as State(save, backup):
                          each is a token (see CONTENT) or None where the name holds nothing.
  case.other_command(i)   the other command to recover with after a cut inside command i: a
                          --restore after a run, a run after a --restore.
  apply(operation, state) the state that an operation carried out alone gives from state.
  CONTENT[token]          the bytes of each token; token_of(data) names the token of some bytes.
  SAVE, BACKUP, SAVE_MODE the names in the folder and the save's permissions.

Operations: "A" (KEYA above 100 becomes 1), "B" (KEYB above 100 becomes 2), "R" (--restore).
Contents: "OLD" is the precious earlier backup; "A500B500" a save with KEYA=500 and KEYB=500, and
so on. Every content is distinct, so a file's token tells where its content came from.
"""

import os
import subprocess
from typing import NamedTuple, Optional

SAVE = "world.scp"
BACKUP = "world.bak"
# Distinct from the program's temporary file (0600) and from the usual umask's 0644, so a new save
# that did not get the save's permissions shows.
SAVE_MODE = 0o640


def _save_content(a: int, b: int) -> bytes:
    # A few pages, so that a write cut short shows as a file that matches no content.
    filler = b"".join(b"GOLD=%d\r\n; a comment line that makes the save larger\r\n" % i
                      for i in range(200))
    return b"[WORLD 1]\r\nKEYA=%d\r\n" % a + filler + b"KEYB=%d\r\n" % b


CONTENT = {
    "OLD": b"OLD\r\n",
    "A500B500": _save_content(500, 500),
    "A1B500": _save_content(1, 500),
    "A500B2": _save_content(500, 2),
    "A1B2": _save_content(1, 2),
}


def token_of(data: Optional[bytes]) -> Optional[str]:
    """The token whose content data is; None for no file, "?" for bytes of no content."""
    if data is None:
        return None
    for token, content in CONTENT.items():
        if data == content:
            return token
    return "?"


class State(NamedTuple):
    save: Optional[str]
    backup: Optional[str]

    def __str__(self) -> str:
        return f"save={self.save or '-'} backup={self.backup or '-'}"


WITHOUT_LINKS = ["-e", "inject=link,linkat:error=EPERM"]

ARGUMENTS = {
    "A": ["-k", "KEYA", "-s", "1"],
    "B": ["-k", "KEYB", "-s", "2"],
    "R": ["--restore"],
}


def apply(operation: str, state: State) -> Optional[State]:
    """The state operation gives from state; None where the program refuses (a --restore without a
    backup) and leaves the folder as it was."""
    if operation == "R":
        if state.backup is None:
            return None
        return State(state.backup, state.save)
    key, new = ("A", "1") if operation == "A" else ("B", "2")
    token = state.save
    a, b = token[1:].split("B")
    if (a if key == "A" else b) != "500":
        return state  # a run that changes nothing leaves both names as they are
    changed = f"A{new}B{b}" if key == "A" else f"A{a}B{new}"
    return State(changed, state.save)


class Case:
    def __init__(self, name: str, start: State, operations: list, description: str,
                 cut_off_first: bool = False):
        self.name = name
        self.cut_off_first = cut_off_first
        self.operations = operations
        self.description = description
        self.states = [start]
        for operation in operations:
            self.states.append(apply(operation, self.states[-1]))

    def setup(self, folder: str, program: Optional[str] = None,
              without_links: bool = False) -> None:
        start = self.states[0]
        for name, token in ((SAVE, start.save), (BACKUP, start.backup)):
            if token is None:
                continue
            path = os.path.join(folder, name)
            with open(path, "wb") as file:
                file.write(CONTENT[token])
            os.chmod(path, SAVE_MODE)
        if self.cut_off_first:
            # Killed as it asks for the rename that gives the new content the save's name, the
            # program's only plain rename(2) (the others refuse to replace: renameat2): the steps
            # before it are done, the rename is not.
            killed = subprocess.run(
                ["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=rename,link,linkat",
                 "-e", "inject=rename:signal=SIGKILL:when=1",
                 *(WITHOUT_LINKS if without_links else []), *self.command(0, program)],
                cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            names = sorted(os.listdir(folder))
            expected = [BACKUP, "a temporary file"] + ([] if without_links else [SAVE]) + (
                ["the old backup set aside"] if start.backup else [])
            if killed.returncode == 0 or len(names) != len(expected):
                raise RuntimeError(f"the run to be cut off was not cut off inside its swap: "
                                   f"exit status {killed.returncode}, names {names}")

    def command(self, index: int, program: str, folder: str = ".") -> list:
        del folder  # the commands name the save relative to the current folder
        return [program, *ARGUMENTS[self.operations[index]], SAVE]

    def other_operation(self, index: int) -> str:
        return "A" if self.operations[index] == "R" else "R"

    def other_command(self, index: int, program: str) -> list:
        return [program, *ARGUMENTS[self.other_operation(index)], SAVE]


CASES = {case.name: case for case in [
    Case("run-with-backup", State("A500B500", "OLD"), ["A"],
         "a run on a save that has an earlier backup"),
    Case("run-without-backup", State("A500B500", None), ["A"],
         "a run on a save without a backup"),
    Case("restore", State("A1B500", "A500B500"), ["R"],
         "a --restore: the save and its backup swap contents"),
    Case("two-runs", State("A500B500", "OLD"), ["A", "B"],
         "two runs in a row, the second replacing the backup the first made"),
    Case("unchanged", State("A1B500", "OLD"), ["A"],
         "a run that changes nothing: it must write and flush nothing"),
    Case("repair", State("A500B500", "OLD"), ["A"],
         "a run after one cut off inside its swap: it repairs what that one left, then runs",
         cut_off_first=True),
    Case("repair-without-backup", State("A500B500", None), ["A"],
         "the same where the save had no backup before the cut-off run", cut_off_first=True),
]}

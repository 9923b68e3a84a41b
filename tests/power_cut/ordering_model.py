#!/usr/bin/env python3
"""Power cuts in an ordering model: every state that a cut may leave, built as a real folder.

Each case of cases.py runs once under strace. From the file-related system calls of its run (the
opens that create, the writes, the flushes, links, removals, renames, changes of mode and owner,
truncations), the harness builds every state a power cut at any moment may leave on a file system
that keeps no order of its own, the conservative model:
  - a folder operation (create, link, unlink, rename) is on the disk only once a later flush of
    its folder (fsync on the folder, begun after the operation ended) covers it; uncovered ones
    may each persist or not, so two of them may persist in either order, or one without the other
    (a rename is one change: its two names change together);
  - a write (or truncation) is on the disk only once a later fsync or fdatasync of its file
    covers it; an uncovered one may persist whole, not at all, or cut in its middle;
  - a file's mode and owner are on the disk only once a later fsync of that file covers them.
A cut may fall after any call; where the choices at one moment are more than --limit, a sample of
them with a fixed seed is taken. Every distinct state is made as a folder, checked, recovered
(the same command again, and the other command) and checked again with check_state.py.

Usage: ordering_model.py --program PROGRAM [--case NAME]... [--wrapper COMMAND] [--without-links]
                         [--expect-failures] [--limit N] [--seed N] [--show N] [--work DIR]
  --without-links     makes every hard link fail (strace injects EPERM), as on FAT and exFAT:
                      the program then renames instead (the cases' setup too).
  --wrapper COMMAND   runs the program through COMMAND (e.g. eatmydata, which makes its flushes
                      no-ops): the negative control.
  --expect-failures   succeeds only when some state fails (the negative control must fail).
  --show N            prints N failing states in full (default 3); every one gets a line.
Exits 0 when every state is good (with --expect-failures: when some state is bad), 1 otherwise.

A failing state is shown as: the operations of the traced run up to the cut, each marked with
what this state kept of it (on the disk by a flush, kept, lost, cut short); the folder as the cut
left it; and what each recovery printed and left, with the problems found.
"""

import argparse
import itertools
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from typing import List, Optional

# The tests write nothing into the source tree, not even Python's caches.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_state  # noqa: E402
from cases import CASES, WITHOUT_LINKS  # noqa: E402

TRACED = ("open,openat,creat,write,pwrite64,writev,pwritev,pwritev2,fsync,fdatasync,"
          "sync_file_range,link,linkat,unlink,unlinkat,rename,renameat,renameat2,chmod,fchmod,"
          "fchmodat,chown,fchown,fchownat,lchown,truncate,ftruncate")
AT_FDCWD = "AT_FDCWD"
O_CREAT_FLAG, O_TRUNC_FLAG = "O_CREAT", "O_TRUNC"


def unhex(text: str) -> bytes:
    return bytes(int(pair, 16) for pair in re.findall(r"\\x([0-9a-f]{2})", text))


def split_arguments(text: str) -> List[str]:
    """The arguments of a call as strace prints them, split at the commas between them."""
    parts, depth, quoted, current = [], 0, False, []
    for char in text:
        if char == '"':
            quoted = not quoted
        elif not quoted and char in "<[{(":
            depth += 1
        elif not quoted and char in ">]})":
            depth -= 1
        if char == "," and depth == 0 and not quoted:
            parts.append("".join(current).strip())
            current = []
        else:
            current.append(char)
    if current:
        parts.append("".join(current).strip())
    return parts


def string_argument(text: str) -> bytes:
    if text.endswith("..."):
        raise ValueError("strace cut a string short: raise -s")
    return unhex(text)


def decoration(text: str) -> Optional[str]:
    """The path strace -y shows for a descriptor ("3</a/b>"), or None."""
    match = re.match(r"^(?:-?\d+|AT_FDCWD)<(.*)>$", text)
    return unhex(match.group(1)).decode("utf-8", "surrogateescape") if match else None


class Op:
    """One step of the traced run that may or may not reach the disk."""

    def __init__(self, index: int, text: str, command: int, kind: str, **fields):
        self.index, self.text, self.command, self.kind = index, text, command, kind
        self.__dict__.update(fields)


class Model:
    """The folder as the running program sees it, and the list of what it did to it."""

    def __init__(self, folder: str):
        self.folder = os.path.realpath(folder)
        self.names = {}  # name -> object id, as the system shows it now
        self.objects = {}  # object id -> initial (content, mode)
        self.ops: List[Op] = []
        self.command_ends = []  # number of ops when each command had ended
        self.next_object = 0
        for name in sorted(os.listdir(self.folder)):
            path = os.path.join(self.folder, name)
            identity = os.lstat(path).st_ino
            same = [obj for obj, (_, _, ino) in self.objects.items() if ino == identity]
            if same:
                self.names[name] = same[0]
                continue
            with open(path, "rb") as file:
                self.objects[self.next_object] = (file.read(), os.lstat(path).st_mode & 0o7777,
                                                  identity)
            self.names[name] = self.next_object
            self.next_object += 1
        self.initial_names = dict(self.names)

    def name_in_folder(self, path: str, base: Optional[str]) -> Optional[str]:
        """The name in the folder that path (relative to base) is, or None for elsewhere."""
        full = os.path.normpath(os.path.join(base or self.folder, path))
        return os.path.basename(full) if os.path.dirname(full) == self.folder else None

    def object_of(self, fd_text: str):
        """("folder", None), ("file", object) or (None, None) for a descriptor strace showed."""
        path = decoration(fd_text)
        if path is None:
            return None, None
        if os.path.normpath(path) == self.folder:
            return "folder", None
        name = self.name_in_folder(path, None)
        if name is None or name not in self.names:
            return None, None
        return "file", self.names[name]

    def add(self, command: int, kind: str, text: str, **fields) -> None:
        self.ops.append(Op(len(self.ops), text, command, kind, **fields))

    def folder_change(self, command: int, text: str, changes) -> None:
        for name, obj in changes:
            if obj is None:
                self.names.pop(name, None)
            else:
                self.names[name] = obj
        self.add(command, "folder", text, changes=changes)

    def call(self, command: int, name: str, arguments: List[str], result: str,
             started: int) -> None:
        if result.startswith("-1"):
            return  # a failed call changes nothing
        args = arguments
        text = f"{name}({', '.join(self.shown(a) for a in args)})"

        def at_path(dir_index: int, path_index: int) -> Optional[str]:
            base = decoration(args[dir_index]) if dir_index >= 0 else None
            return self.name_in_folder(
                string_argument(args[path_index]).decode("utf-8", "surrogateescape"), base)

        if name in ("open", "openat", "creat"):
            path_at = 0 if name != "openat" else 1
            flags = "O_CREAT|O_WRONLY|O_TRUNC" if name == "creat" else args[path_at + 1]
            target = at_path(0 if name == "openat" else -1, path_at)
            if target is None or O_CREAT_FLAG not in flags and O_TRUNC_FLAG not in flags:
                return
            if target not in self.names:
                if O_CREAT_FLAG not in flags:
                    return
                mode = int(args[1 if name == "creat" else path_at + 2], 8) & ~UMASK
                obj = self.next_object
                self.next_object += 1
                self.objects[obj] = (b"", mode, None)
                self.folder_change(command, text, [(target, obj)])
            elif O_TRUNC_FLAG in flags:
                self.add(command, "data", text, obj=self.names[target], truncate=0)
        elif name in ("write", "pwrite64", "writev", "pwritev", "pwritev2"):
            kind, obj = self.object_of(args[0])
            if kind != "file":
                return
            if name.startswith("pwrite") and name != "pwrite64":
                data = b"".join(unhex(s) for s in re.findall(r'iov_base="([^"]*)"', args[1]))
                offset = int(args[3])
            elif name == "writev":
                data = b"".join(unhex(s) for s in re.findall(r'iov_base="([^"]*)"', args[1]))
                offset = None
            else:
                data = string_argument(args[1])
                offset = int(args[3]) if name == "pwrite64" else None
            data = data[:int(result.split("<")[0])]
            self.add(command, "data", f"{name}({self.shown(args[0])}, {len(data)} bytes)",
                     obj=obj, offset=offset, data=data, position_of=args[0])
        elif name in ("truncate", "ftruncate"):
            if name == "truncate":
                target = at_path(-1, 0)
                obj = self.names.get(target) if target else None
            else:
                kind, obj = self.object_of(args[0])
            if obj is not None:
                self.add(command, "data", text, obj=obj, truncate=int(args[1]))
        elif name in ("fsync", "fdatasync", "sync_file_range"):
            kind, obj = self.object_of(args[0])
            if kind is None or name == "sync_file_range":
                return  # sync_file_range makes nothing durable
            self.add(command, "flush", text, target=obj if kind == "file" else "folder",
                     data_only=name == "fdatasync", covers_before=started)
        elif name in ("chmod", "fchmod", "fchmodat", "chown", "fchown", "fchownat", "lchown"):
            if name in ("fchmod", "fchown"):
                kind, obj = self.object_of(args[0])
            else:
                target = at_path(0, 1) if name.endswith("at") else at_path(-1, 0)
                obj = self.names.get(target) if target else None
            if obj is None:
                return
            mode = int(args[-1 if "chmod" in name else 0], 8) if "chmod" in name else None
            if name == "fchmodat":
                mode = int(args[2], 8)
            self.add(command, "meta", text, obj=obj, mode=mode)
        elif name in ("link", "linkat", "rename", "renameat", "renameat2"):
            if name in ("link", "rename"):
                source, target = at_path(-1, 0), at_path(-1, 1)
            else:
                source, target = at_path(0, 1), at_path(2, 3)
            if source is None or target is None or source not in self.names:
                return
            obj = self.names[source]
            changes = [(target, obj)] if name.startswith("link") else [(source, None),
                                                                         (target, obj)]
            if source == target:
                changes = []
            self.folder_change(command, text, changes)
        elif name in ("unlink", "unlinkat"):
            target = at_path(-1, 0) if name == "unlink" else at_path(0, 1)
            if target is not None and target in self.names:
                self.folder_change(command, text, [(target, None)])

    def shown(self, argument: str) -> str:
        """An argument as a person reads it: names instead of hex."""
        path = decoration(argument)
        if path is not None:
            return os.path.basename(path) if path != self.folder else "<the folder>"
        if argument.startswith('"'):
            return '"' + os.path.basename(string_argument(argument).decode("utf-8", "replace")) + '"'
        return argument


UMASK = os.umask(0)
os.umask(UMASK)


def read_trace(model: Model, trace: str, command: int) -> None:
    pending = {}
    with open(trace, encoding="ascii", errors="replace") as lines:
        for line in lines:
            match = re.match(r"^(\d+)\s+(.*)$", line.rstrip("\n"))
            if not match:
                continue
            pid, rest = match.groups()
            if rest.startswith("+++") or rest.startswith("---"):
                continue
            resumed = re.match(r"^<\.\.\. (\w+) resumed>(.*)$", rest)
            if resumed:
                name, text, started = pending.pop(pid)
                rest = name + "(" + text + resumed.group(2)
            elif rest.endswith("<unfinished ...>"):
                call = re.match(r"^(\w+)\((.*?)\s*<unfinished \.\.\.>$", rest)
                pending[pid] = (call.group(1), call.group(2), len(model.ops))
                continue
            else:
                started = len(model.ops)
            call = re.match(r"^(\w+)\((.*)\)\s+=\s+(.*)$", rest)
            if not call:
                continue
            model.call(command, call.group(1), split_arguments(call.group(2)), call.group(3),
                       started)
    model.command_ends.append(len(model.ops))


def covered_before(ops: List[Op], cut: int, target, data: bool) -> int:
    """The number of leading ops that a flush of target ended before the cut covers."""
    covered = 0
    for op in ops[:cut]:
        if op.kind == "flush" and op.target == target and (data or not op.data_only):
            covered = max(covered, op.covers_before)
    return covered


def states_at(model: Model, cut: int, limit: int, rng: random.Random):
    """Every (names, files, marks) a power cut after the first cut ops may leave."""
    ops = model.ops[:cut]
    folder_covered = covered_before(ops, cut, "folder", True)
    uncovered = []  # (op, choices)
    for op in ops:
        if op.kind == "folder" and op.index >= folder_covered:
            uncovered.append((op, ("kept", "lost")))
        elif op.kind in ("data", "meta"):
            covered = covered_before(ops, cut, op.obj, op.kind == "data")
            if op.index >= covered:
                if op.kind == "data" and getattr(op, "data", None):
                    uncovered.append((op, ("kept", "lost", "cut short")))
                else:
                    uncovered.append((op, ("kept", "lost")))
    total = 1
    for _, choices in uncovered:
        total *= len(choices)
    if total <= limit:
        combos = itertools.product(*(choices for _, choices in uncovered))
    else:
        combos = ([rng.choice(choices) for _, choices in uncovered] for _ in range(limit))
    for combo in combos:
        marks = {op.index: mark for (op, _), mark in zip(uncovered, combo)}
        yield build(model, ops, marks), marks


def build(model: Model, ops: List[Op], marks: dict):
    names = dict(model.initial_names)
    contents = {obj: bytearray(content) for obj, (content, _, _) in model.objects.items()}
    modes = {obj: mode for obj, (_, mode, _) in model.objects.items()}
    positions = {}
    for op in ops:
        mark = marks.get(op.index, "on the disk")
        if op.kind == "folder":
            if mark != "lost":
                for name, obj in op.changes:
                    if obj is None:
                        names.pop(name, None)
                    else:
                        names[name] = obj
        elif op.kind == "data":
            content = contents[op.obj]
            if hasattr(op, "truncate"):
                if mark != "lost":
                    del content[op.truncate:]
                continue
            key = (op.command, op.position_of)
            offset = op.offset if op.offset is not None else positions.get(key, 0)
            if op.offset is None:
                positions[key] = offset + len(op.data)
            data = op.data[:len(op.data) // 2] if mark == "cut short" else op.data
            if mark != "lost":
                if len(content) < offset:
                    content.extend(b"\0" * (offset - len(content)))
                content[offset:offset + len(data)] = data
        elif op.kind == "meta" and op.mode is not None and mark != "lost":
            modes[op.obj] = op.mode & 0o7777
    files = {obj: (bytes(contents[obj]), modes[obj]) for obj in set(names.values())}
    return names, files


def make_folder(folder: str, names: dict, files: dict) -> None:
    os.makedirs(folder)
    made = {}
    for name, obj in sorted(names.items()):
        path = os.path.join(folder, name)
        if obj in made:
            os.link(made[obj], path)
            continue
        content, mode = files[obj]
        with open(path, "wb") as file:
            file.write(content)
        os.chmod(path, mode)
        made[obj] = path


def trace_case(case, program: str, wrapper: List[str], work: str, without_links: bool) -> Model:
    folder = os.path.join(work, "run")
    os.makedirs(folder)
    case.setup(folder, program, without_links)
    model = Model(folder)
    for index in range(len(case.operations)):
        trace = os.path.join(work, f"trace-{index}.txt")
        command = case.command(index, program)
        injected = WITHOUT_LINKS if without_links else []
        ran = subprocess.run(["strace", "-f", "-qq", "-y", "-xx", "-s", "16777216",
                              "-e", "trace=" + TRACED, *injected, "-o", trace, *wrapper,
                              *command],
                             cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
        if ran.returncode != 0:
            raise RuntimeError(f"the traced run {' '.join(command[1:])} failed "
                               f"({ran.returncode}):\n{ran.stdout.decode('utf-8', 'replace')}")
        read_trace(model, trace, index)
    return model


def operations_text(model: Model, cut: int, marks: dict) -> str:
    lines = []
    for op in model.ops[:cut]:
        if op.kind == "flush":
            mark = "flush"
        else:
            mark = marks.get(op.index, "on the disk (flushed)")
        lines.append(f"  #{op.index:<3} run {op.command + 1}: {op.text:<60} {mark}")
    return "\n".join(lines) or "  (none: the cut came before the first)"


def run_case(case, program: str, wrapper: List[str], limit: int, seed: int, work: str,
             without_links: bool):
    model = trace_case(case, program, wrapper, work, without_links)
    rng = random.Random(seed)
    seen = {}
    for cut in range(len(model.ops) + 1):
        runs_done = sum(1 for end in model.command_ends if end <= cut)
        # The command the cut fell in: the one still running, or the last that ended.
        running = min(runs_done, len(case.operations) - 1)
        if runs_done and model.command_ends[runs_done - 1] == cut:
            running = runs_done - 1
        for (names, files), marks in states_at(model, cut, limit, rng):
            key = (tuple(sorted((n, files[o]) for n, o in names.items())),
                   tuple(sorted(tuple(sorted(n for n, o in names.items() if o == obj))
                                for obj in set(names.values()))), runs_done, running)
            if key not in seen:
                seen[key] = (cut, marks, names, files, runs_done, running)
    failures = []
    if case.states[-1] == case.states[0] and model.ops:
        # Nothing to change: not even a flush, so that a second click costs the disk nothing.
        crashed = os.path.join(work, "run")
        failures.append((len(model.ops), {}, len(case.operations), check_state.Report(
            ["a run that changes nothing wrote or flushed: " +
             "; ".join(op.text for op in model.ops)],
            "The folder after the runs:\n" + check_state.describe(check_state.read_folder(crashed)))))
    for number, (cut, marks, names, files, runs_done, running) in enumerate(seen.values()):
        state_work = os.path.join(work, f"state-{number}")
        os.makedirs(state_work)
        folder = os.path.join(state_work, "crashed")
        make_folder(folder, names, files)
        report = check_state.check_and_recover(case, folder, program, runs_done, running,
                                               state_work)
        if report.problems:
            failures.append((cut, marks, runs_done, report))
        shutil.rmtree(state_work)
    return model, len(seen), failures


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--case", action="append", choices=sorted(CASES))
    parser.add_argument("--wrapper", default="")
    parser.add_argument("--without-links", action="store_true")
    parser.add_argument("--expect-failures", action="store_true")
    parser.add_argument("--limit", type=int, default=512)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--show", type=int, default=3)
    parser.add_argument("--work")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    wrapper = args.wrapper.split()
    started = time.monotonic()
    total_states = total_failures = shown = 0
    with tempfile.TemporaryDirectory(prefix="tervane-ordering-", dir=args.work) as work:
        for name in args.case or list(CASES):
            case = CASES[name]
            case_work = os.path.join(work, name)
            model, states, failures = run_case(case, program, wrapper, args.limit, args.seed,
                                               case_work, args.without_links)
            total_states += states
            total_failures += len(failures)
            flushes = sum(1 for op in model.ops if op.kind == "flush")
            print(f"{name} ({case.description}): {len(model.ops)} operations, {flushes} flushes, "
                  f"{states} distinct states, {len(failures)} failing")
            for cut, marks, runs_done, report in failures:
                lost = [f"#{i} {m}" for i, m in sorted(marks.items()) if m != "kept"]
                print(f"  FAILING: cut after #{cut - 1} ({runs_done} run(s) done), "
                      f"{', '.join(lost) or 'nothing lost'}: {report.problems[0]}")
                if shown < args.show:
                    shown += 1
                    print(f"  ---- case {name}, cut after operation #{cut - 1}")
                    print("  The operations up to the cut, and what this state kept of each:")
                    print(operations_text(model, cut, marks))
                    print("\n".join("  " + line for line in report.text.splitlines()))
                    print("\n".join("  PROBLEM: " + p for p in report.problems))
                    print("  ----")
    took = time.monotonic() - started
    print(f"{total_states} states, {total_failures} failing, in {took:.1f} s"
          + (" without hard links" if args.without_links else "")
          + (f" (the program run through: {args.wrapper})" if wrapper else ""))
    if args.expect_failures:
        if total_failures:
            print("As expected: without its flushes the program leaves states that fail.")
            return 0
        print("FAILED: the harness saw no failing state although the flushes were no-ops.")
        return 1
    return 1 if total_failures else 0


if __name__ == "__main__":
    sys.exit(main())

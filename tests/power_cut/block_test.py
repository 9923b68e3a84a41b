#!/usr/bin/env python3
"""Power cuts at the level of the disk: every state a power cut can leave on a real file system.

For each file system (ext4 in five modes, xfs, btrfs and exFAT through exfat-fuse, where their
tools are installed) and each case of cases.py, the case's commands run on a file system whose
disk records, in order, each write and each flush (write_logger, a FUSE file, under a loop
device). The log is then replayed into images of the disk as a power cut could leave it:
  - every prefix that ends at a flush (all before the flush was on the disk);
  - prefixes of the writes, every one or evenly spaced up to --write-prefixes;
  - random subsets (fixed seed) of the writes between two flushes, on top of all before the first
    (the disk may keep any of the writes it was not told to flush, in any order), and such
    subsets in which a write of several 4 KiB blocks reached the disk only in part.
Each image (in memory, on a tmpfs the test mounts at --work) is mounted (the file system replays
its journal; an ext4 without one is first put right by e2fsck) and checked with check_state.py: a
state the case's commands pass through, and, past the last flush of a command that reported
success, that command's result ("done means on the disk"). Then it is recovered by the command
that was cut and, on a second copy, by the other command (a --restore after a run, a run after a
--restore), checked again, unmounted and the file system checked (e2fsck -fn, xfs_repair -n,
btrfs check --readonly, fsck.exfat -n).

  block_test.py --program CLI --logger WRITE_LOGGER --work DIR [options]
    --fs NAME          a file system of FILE_SYSTEMS (default: all but ntfs-3g whose tools are
                       here)
    --case NAME        a case of cases.py (default: all)
    --state N          only the state numbered N (as a failure names it), for one case
    --seed N           the seed of the random subsets (default 1; printed)
    --subsets N        random subsets per stretch between two flushes (default 2)
    --write-prefixes N at most this many write prefixes per case (default 12)
    --torn N           states per stretch between two flushes in which a write of several blocks
                       reached the disk in part (default 1)
    --jobs N           states checked at once (default 4)
    --control          the negative control: the commands run under eatmydata, their flushes made
                       no-ops; exits 0 when the harness finds a bad state on every file system in
                       every case (but those whose run changes nothing), 1 when not
    --wrapper "CMD"    the commands run under CMD (split as a shell would; {folder} stands for the
                       case's folder), e.g. strace taking away some of the program's flushes; with
                       --control in place of eatmydata

Exit status: 0 when every state is good (with --control: when each file system and case has a
bad state), 1 when not, 77 when the test cannot run here (not root, no /dev/fuse, no loop device,
no write_logger), 2 on wrong use.
Mounts, loop devices and the logger are undone on every way out, a signal included; after
TIME_LIMIT_SECONDS the test ends itself so (CTest's time-out, later, would kill it outright).
"""

import argparse
import concurrent.futures
import os
import random
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time
from typing import List, NamedTuple, Optional

# The tests write nothing into the source tree, not even Python's caches.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import CASES, Case  # noqa: E402
from check_state import check_crash, describe, read_folder, recover  # noqa: E402

SKIPPED = 77
FOLDER = "saves"  # the case's folder, inside the file system
COMMAND_TIMEOUT = 60
TIME_LIMIT_SECONDS = 240
WORK_MIB = 2048  # the most the images may hold at once; they hold a few MiB each


class FileSystem(NamedTuple):
    name: str
    size_mib: int
    mkfs: List[str]  # the image's path is appended
    mount_options: str
    fsck: List[str]  # the image's path is appended
    tool: str  # the program whose presence says the file system can be made here
    module: str  # its name in /proc/filesystems (fuseblk for a FUSE driver)
    # What is run on the device before it is mounted after a power cut: a file system without a
    # journal is checked at boot and, where the check finds what it may not fix alone (an inode
    # that no name holds), put right by the answers yes of its owner. Exit statuses below 4 mean
    # that it is right.
    repair: List[str] = []
    # Every image of one recording carries the same id, by which btrfs finds its devices: before
    # Linux 6.7 (its feature temp_fsid) it mounts only one of them at a time.
    one_by_id: bool = False
    # A FUSE driver's command, the device and the mount point appended; the kernel's mount if none.
    driver: List[str] = []
    # Without hard links the program's swap is two renames, and so is the swap of the run that
    # some cases cut off before they begin.
    hard_links: bool = True
    # Tested unless --fs names others.
    by_default: bool = True


EXT4 = ["mkfs.ext4", "-q", "-F", "-b", "4096"]
E2FSCK = ["e2fsck", "-fn"]
FILE_SYSTEMS = {fs.name: fs for fs in [
    FileSystem("ext4", 64, EXT4, "", E2FSCK, "mkfs.ext4", "ext4"),
    FileSystem("ext4-noauto_da_alloc", 64, EXT4, "noauto_da_alloc", E2FSCK, "mkfs.ext4", "ext4"),
    FileSystem("ext4-writeback", 64, EXT4, "data=writeback", E2FSCK, "mkfs.ext4", "ext4"),
    FileSystem("ext4-nodelalloc", 64, EXT4, "nodelalloc", E2FSCK, "mkfs.ext4", "ext4"),
    FileSystem("ext4-nojournal", 64, [*EXT4, "-O", "^has_journal"], "", E2FSCK, "mkfs.ext4",
               "ext4", repair=["e2fsck", "-fy"]),
    # 300 MiB is the least mkfs.xfs makes; the image is sparse, so it costs what it holds. Every
    # image of one recording has the same id, which xfs refuses twice unless told.
    FileSystem("xfs", 300, ["mkfs.xfs", "-q", "-f", "-K"], "nouuid", ["xfs_repair", "-n", "-f"],
               "mkfs.xfs", "xfs"),
    FileSystem("btrfs", 256, ["mkfs.btrfs", "-q", "-f", "-K"], "nodiscard",
               ["btrfs", "check", "--readonly"], "mkfs.btrfs", "btrfs", one_by_id=True),
    # The FUSE drivers that Debian mounts a player's card or Windows partition with, as the
    # volume tests mount them, here on the logged device. Neither keeps a file's permissions:
    # every file shows the mount's, here the save's own (0640), as the checks expect.
    FileSystem("exfat-fuse", 32, ["mkfs.exfat"], "fmask=0137", ["fsck.exfat", "-n"],
               "mount.exfat-fuse", "fuseblk", driver=["mount.exfat-fuse"], hard_links=False),
    # Only when named: ntfs-3g writes NTFS's metadata in place, without the journal that Windows
    # keeps, so a cut inside its own updates leaves a volume that answers "Input/output error",
    # "No such file or directory" for a listed name or "File exists", until Windows' chkdsk puts
    # it right; and where a file is renamed over while open (the save, as the swap gives its
    # name to the new content) the FUSE library keeps it as a .fuse_hidden* name until it is
    # closed, which a cut may leave behind.
    FileSystem("ntfs-3g", 32, ["mkntfs", "-F", "-f", "-q"], "fmask=0137", ["ntfsfix", "-n"],
               "ntfs-3g", "fuseblk", driver=["ntfs-3g"], by_default=False),
]}


def kernel_has(module: str) -> bool:
    with open("/proc/filesystems") as listing:
        if any(line.split()[-1] == module for line in listing if line.strip()):
            return True
    # Not loaded yet: a module the kernel can load counts.
    if shutil.which("modprobe") is None:
        return False
    return subprocess.run(["modprobe", "-n", module], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def run(command: List[str], timeout: int = COMMAND_TIMEOUT, **options) -> str:
    """Runs a command that must succeed; returns its output."""
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout, **options)
    output = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({done.returncode}):\n{output}")
    return output


# What must be undone on the way out, the last first: mounts, loop devices, the logger.
class Cleanup:
    def __init__(self):
        self._lock = threading.Lock()
        self._undo = {}  # key -> (order, function)
        self._count = 0

    def add(self, key, function) -> None:
        with self._lock:
            self._count += 1
            self._undo[key] = (self._count, function)

    def done(self, key) -> None:
        with self._lock:
            self._undo.pop(key, None)

    def run_all(self) -> None:
        with self._lock:
            pending = sorted(self._undo.values(), key=lambda item: -item[0])
            self._undo.clear()
        for _, function in pending:
            try:
                function()
            except Exception as error:  # noqa: BLE001 - each undo is tried, whatever failed before
                print(f"cleanup: {error}", file=sys.stderr)


CLEANUP = Cleanup()


def unmount(point: str) -> None:
    """Unmounts point; a busy mount is retried for a few seconds, then detached lazily, so that no
    mount outlives the test."""
    for _ in range(50):
        if subprocess.run(["umount", point], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return
        if not os.path.ismount(point):
            return
        time.sleep(0.1)
    subprocess.run(["umount", "-l", point], check=False)
    raise RuntimeError(f"{point} stayed busy and was detached lazily")


class Mounted:
    """An image on a loop device, mounted at point; unmounted and detached on leaving."""

    def __init__(self, image: str, point: str, fs: FileSystem):
        self.image, self.point, self.fs = image, point, fs
        self.device = None
        self.alone = fs.one_by_id and not os.path.exists("/sys/fs/btrfs/features/temp_fsid")

    def __enter__(self):
        if self.alone:
            ONE_AT_A_TIME.acquire()
        try:
            return self._attach()
        except BaseException:
            self.__exit__()
            raise

    def _attach(self):
        self.device = run(["losetup", "--find", "--show", self.image]).strip()
        CLEANUP.add(("loop", self.device), lambda device=self.device: detach(device))
        os.makedirs(self.point, exist_ok=True)
        options = ["-o", self.fs.mount_options] if self.fs.mount_options else []
        if self.fs.driver:
            run([*self.fs.driver, *options, self.device, self.point])
        else:
            run(["mount", "-t", self.fs.module, *options, self.device, self.point])
        CLEANUP.add(("mount", self.point), lambda point=self.point: unmount(point))
        return self

    def unmount(self) -> None:
        unmount(self.point)
        CLEANUP.done(("mount", self.point))

    def __exit__(self, *_):
        try:
            if os.path.ismount(self.point):
                self.unmount()
            if self.device:
                detach(self.device)
                CLEANUP.done(("loop", self.device))
        finally:
            if self.alone:
                ONE_AT_A_TIME.release()


ONE_AT_A_TIME = threading.Lock()


def detach(device: str) -> None:
    """Detaches device once its last user has closed it, and waits for that: a FUSE driver may
    still write what it kept in memory as it ends, after its unmount."""
    subprocess.run(["losetup", "-d", device], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    held = f"/sys/block/{os.path.basename(device)}/loop/backing_file"
    deadline = time.monotonic() + 30
    while os.path.exists(held) and time.monotonic() < deadline:
        time.sleep(0.01)


# The log that write_logger keeps: records of a kind byte, offset, length and data.
class Record(NamedTuple):
    kind: str  # "W" a write, "F" a flush, "M" a mark
    offset: int
    data: bytes


def read_log(path: str) -> List[Record]:
    with open(path, "rb") as log:
        data = log.read()
    records, at = [], 0
    while at < len(data):
        kind = chr(data[at])
        offset, length = struct.unpack_from("<QI", data, at + 1)
        records.append(Record(kind, offset, data[at + 13:at + 13 + length]))
        at += 13 + length
    return records


class Recording(NamedTuple):
    base: str  # the image before the logged part
    records: List[Record]
    writes: List[int]  # the records' positions of the writes, in order
    flushes: List[int]  # the positions of the flushes
    ends: List[int]  # per command: the position of the mark after it ended
    statuses: List[int]  # per command: its exit status


def record_case(case: Case, fs: FileSystem, program: str, logger: str, work: str,
                wrapper: List[str]) -> Recording:
    """Makes the case's file system, then runs its commands on the logged disk."""
    base = os.path.join(work, "base.img")
    with open(base, "wb") as image:
        image.truncate(fs.size_mib << 20)
    run([*fs.mkfs, base])
    with Mounted(base, os.path.join(work, "setup"), fs) as mounted:
        folder = os.path.join(mounted.point, FOLDER)
        os.mkdir(folder)
        case.setup(folder, program, without_links=not fs.hard_links)
    live = os.path.join(work, "live.img")
    run(["cp", "--sparse=always", base, live])
    log = os.path.join(work, "log.bin")
    fuse_point = os.path.join(work, "logger")
    os.makedirs(fuse_point, exist_ok=True)
    process = subprocess.Popen([logger, live, log, fuse_point], stdin=subprocess.DEVNULL)
    CLEANUP.add(("logger", fuse_point), lambda: stop_logger(process, fuse_point))
    disk = os.path.join(fuse_point, "disk")
    deadline = time.monotonic() + 20
    while not os.path.exists(disk):
        if process.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError("write_logger did not come up")
        time.sleep(0.02)

    def mark(text: str) -> None:
        with open(os.path.join(fuse_point, "marks"), "w") as marks:
            marks.write(text + "\n")

    statuses = []
    with Mounted(disk, os.path.join(work, "logged"), fs) as mounted:
        folder = os.path.join(mounted.point, FOLDER)
        for index in range(len(case.operations)):
            mark(f"command {index} begins")
            command = [*(part.replace("{folder}", folder) for part in wrapper),
                       *case.command(index, program)]
            statuses.append(subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           timeout=COMMAND_TIMEOUT).returncode)
            mark(f"command {index} ended")
    mark("unmounted")
    stop_logger(process, fuse_point)
    CLEANUP.done(("logger", fuse_point))
    records = read_log(log)
    ends = [i for i, r in enumerate(records) if r.kind == "M" and r.data.endswith(b" ended")]
    return Recording(base, records, [i for i, r in enumerate(records) if r.kind == "W"],
                     [i for i, r in enumerate(records) if r.kind == "F"], ends, statuses)


def stop_logger(process: subprocess.Popen, point: str) -> None:
    if os.path.ismount(point):
        unmount(point)
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


BLOCK = 4096  # the unit a disk writes whole; a longer write may reach it in part


class CrashState(NamedTuple):
    label: str  # how it was made, for the failure output
    writes: tuple  # the positions (in the log) of the writes it holds, in order
    # A write that reached the disk in part: its position and the blocks of it that did.
    torn: Optional[tuple] = None

    def holds_whole(self) -> set:
        return set(self.writes) - ({self.torn[0]} if self.torn else set())


def crash_states(recording: Recording, rng: random.Random, subsets: int, write_prefixes: int,
                 torn: int) -> List[CrashState]:
    """The states to check, each once, in the order of the log. The states before the first
    command and after the last are alike (the mount's and the unmount's writes): of them only the
    last flush before the first command and the first and the last after the last count."""
    writes, flushes, records = recording.writes, recording.flushes, recording.records
    begin = min(i for i, r in enumerate(records) if r.kind == "M" and r.data.endswith(b"begins"))
    end = recording.ends[-1]
    low = max((f for f in flushes if f < begin), default=-1)
    high = min((f for f in flushes if f > end), default=len(records))
    states, seen = [], set()

    def add(label: str, chosen, torn=None) -> None:
        chosen = tuple(chosen)
        if (chosen, torn) not in seen:
            seen.add((chosen, torn))
            states.append(CrashState(label, chosen, torn))

    for number, flush in enumerate(flushes):
        if low <= flush <= high or number == len(flushes) - 1:
            add(f"every write before flush {number + 1} of {len(flushes)}",
                (w for w in writes if w < flush))
    add("every write", writes)
    inside = [k + 1 for k, w in enumerate(writes) if low < w < high]
    if len(inside) > write_prefixes:
        inside = [inside[round(j * (len(inside) - 1) / (write_prefixes - 1))]
                  for j in range(write_prefixes)]
    for k in inside:
        add(f"the first {k} of {len(writes)} writes", writes[:k])
    bounds = [-1, *flushes, len(records)]
    for number in range(len(bounds) - 1):
        if not low <= bounds[number] < high:
            continue
        before = [w for w in writes if w < bounds[number]]
        stretch = [w for w in writes if bounds[number] < w < bounds[number + 1]]
        if len(stretch) >= 2:
            for _ in range(subsets):
                kept = sorted(rng.sample(stretch, rng.randint(1, len(stretch) - 1)))
                add(f"every write before flush {number} and {len(kept)} of the {len(stretch)} "
                    f"after it (log records {', '.join(map(str, kept))})", before + kept)
        # A write of several blocks cut: some of its blocks on the disk, beside a random subset
        # of the stretch's other writes.
        long_writes = [w for w in stretch if len(records[w].data) > BLOCK]
        for _ in range(torn if long_writes else 0):
            cut = rng.choice(long_writes)
            blocks = -(-len(records[cut].data) // BLOCK)
            reached = tuple(sorted(rng.sample(range(blocks), rng.randint(1, blocks - 1))))
            others = [w for w in stretch if w != cut]
            kept = sorted([cut, *rng.sample(others, rng.randint(0, len(others)))])
            add(f"every write before flush {number} and {len(kept)} of the {len(stretch)} "
                f"after it (log records {', '.join(map(str, kept))}), of record {cut} only "
                f"blocks {', '.join(map(str, reached))} of {blocks}", before + kept,
                (cut, reached))
    return states


def runs_done(recording: Recording, state: CrashState) -> int:
    """How many commands reported success with all they flushed inside the state: the commands
    whose every write before their last flush the state holds."""
    held = state.holds_whole()
    done = 0
    for index, end in enumerate(recording.ends):
        if recording.statuses[index] != 0:
            break
        last_flush = max((f for f in recording.flushes if f < end), default=-1)
        if any(w not in held for w in recording.writes if w < last_flush):
            break
        done += 1
    return done


def build_image(recording: Recording, state: CrashState, path: str) -> None:
    run(["cp", "--sparse=always", recording.base, path])
    with open(path, "r+b") as image:
        for position in state.writes:
            record = recording.records[position]
            if state.torn and state.torn[0] == position:
                for block in state.torn[1]:
                    image.seek(record.offset + block * BLOCK)
                    image.write(record.data[block * BLOCK:(block + 1) * BLOCK])
            else:
                image.seek(record.offset)
                image.write(record.data)


def operations_text(recording: Recording, state: CrashState) -> str:
    """The log up to the state's last write: what was in the image and what was not."""
    held, lines = set(state.writes), []
    last = max(state.writes, default=-1)
    for position, record in enumerate(recording.records[:max(last + 2, 1)]):
        if record.kind == "W":
            if state.torn and state.torn[0] == position:
                fate = f"CUT: only blocks {', '.join(map(str, state.torn[1]))} in the image"
            else:
                fate = "in the image" if position in held else "LOST"
            lines.append(f"    {position:5d} write {len(record.data):7d} bytes at "
                         f"{record.offset:#010x}  {fate}")
        elif record.kind == "F":
            lines.append(f"    {position:5d} flush")
        else:
            lines.append(f"    {position:5d} mark: {record.data.decode()}")
    return "\n".join(lines)


def check_state_image(case: Case, fs: FileSystem, recording: Recording, state: CrashState,
                      program: str, work: str) -> List[str]:
    """The crash state checked, recovered both ways and the file system checked; returns the
    failure's text, empty when good."""
    done = runs_done(recording, state)
    cut = min(done, len(case.operations) - 1)
    text, bad = [], False
    for kind in ("same", "other"):
        image = os.path.join(work, f"{kind}.img")
        build_image(recording, state, image)
        if fs.repair:
            repair = subprocess.run([*fs.repair, image], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    timeout=COMMAND_TIMEOUT)
            repair_output = repair.stdout.decode("utf-8", "replace")
            if repair.returncode >= 4:
                raise RuntimeError(f"{' '.join(fs.repair)} could not put the file system right "
                                   f"(status {repair.returncode}):\n{repair_output}")
            if kind == "same":
                text.append(f"{' '.join(fs.repair)} before the mount printed:")
                text.append(repair_output)
        with Mounted(image, os.path.join(work, kind), fs) as mounted:
            folder = os.path.join(mounted.point, FOLDER)
            if not os.path.isdir(folder):
                return [f"the folder {FOLDER} is gone after the cut", *text,
                        "The log (writes, flushes, marks) up to the state's last write:",
                        operations_text(recording, state)]
            crash = check_crash(case, folder, done)
            if kind == "same":
                text.append("The folder after the cut (the journal replayed):")
                text.append(describe(crash.entries))
                bad |= bool(crash.problems)
                text += [f"PROBLEM: after the cut: {problem}" for problem in crash.problems]
            problems, output = recover(case, crash, folder, program, cut, kind)
            text.append(f"Recovery ({kind}) printed:")
            text.append("\n".join("  | " + line for line in output.splitlines()) or "  | -")
            text.append("  and left:")
            text.append(describe(read_folder(folder)))
            bad |= bool(problems)
            text += [f"PROBLEM: {problem}" for problem in problems]
        # Checked detached, beside the other states' mounts.
        fsck = subprocess.run([*fs.fsck, image], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=COMMAND_TIMEOUT)
        if fsck.returncode != 0:
            bad = True
            text.append(f"PROBLEM: {' '.join(fs.fsck)} after the recovery ({kind}) "
                        f"found errors (status {fsck.returncode}):")
            text.append(fsck.stdout.decode("utf-8", "replace"))
        os.unlink(image)
    if not bad:
        return []
    return [f"commands reported success before the cut: {done}; the cut is in command {cut}",
            *text, "The log (writes, flushes, marks) up to the state's last write:",
            operations_text(recording, state)]


def missing_requirement(logger: str) -> Optional[str]:
    if not logger:
        return "write_logger was not built, as the build found no libfuse3 (libfuse3-dev)"
    if os.geteuid() != 0:
        return "it must run as root (to mount file systems and set up loop devices)"
    if not os.path.exists("/dev/fuse"):
        return "there is no /dev/fuse"
    if not os.path.exists("/dev/loop-control") and not os.path.exists("/dev/loop0"):
        return "the kernel gives no loop device"
    for tool in ("losetup", "eatmydata"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed"
    return None


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--logger", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--fs", action="append", choices=sorted(FILE_SYSTEMS))
    parser.add_argument("--case", action="append", choices=sorted(CASES))
    parser.add_argument("--state", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--subsets", type=int, default=2)
    parser.add_argument("--write-prefixes", type=int, default=12)
    parser.add_argument("--torn", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--control", action="store_true")
    parser.add_argument("--wrapper", default="")
    args = parser.parse_args()
    program = os.path.abspath(args.program)

    def skip(reason: str) -> int:
        # The first line: the test command's summary shows it beside the skipped test's name.
        print(f"SKIPPED: the block-level power-cut test did not run: {reason}.")
        return SKIPPED

    reason = missing_requirement(args.logger)
    if reason:
        return skip(reason)
    systems = [FILE_SYSTEMS[name] for name in args.fs] if args.fs else [
        fs for fs in FILE_SYSTEMS.values() if fs.by_default]
    absent = [fs.name for fs in systems
              if shutil.which(fs.tool) is None or shutil.which(fs.fsck[0]) is None
              or not kernel_has(fs.module)]
    for name in absent:
        print(f"Not tested: {name} (its tools or the kernel's driver are missing).")
    systems = [fs for fs in systems if fs.name not in absent]
    if not systems:
        return skip("none of the file systems can be made here")
    cases = [CASES[name] for name in (args.case or CASES)]
    # The control's wrapper makes every flush of the program a no-op.
    wrapper = shlex.split(args.wrapper) or (["eatmydata"] if args.control else [])
    if args.control:
        # A run that changes nothing flushes nothing: the control has nothing to take away there.
        cases = [case for case in cases if case.states[-1] != case.states[0]]
    print(f"Seed {args.seed}; {args.subsets} random subsets and {args.torn} with a write cut per "
          f"stretch between two flushes; at most {args.write_prefixes} write prefixes per case; "
          f"{args.jobs} states at once.")

    if os.path.ismount(args.work):
        unmount(args.work)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    # The images live in memory: a flush of a loop device then costs nothing, where on a disk
    # every flush that a mount, a run and an unmount ask for would wait for the disk.
    run(["mount", "-t", "tmpfs", "-o", f"size={WORK_MIB}m,mode=0700", "tervane-power-cut",
         args.work])
    CLEANUP.add(("mount", args.work), lambda: unmount(args.work))
    failures, total, started = 0, 0, time.monotonic()
    uncaught = []  # with --control: the file systems where no state was bad
    try:
        for fs in systems:
            for case in cases:
                case_started = time.monotonic()
                work = os.path.join(args.work, f"{fs.name}-{case.name}")
                os.makedirs(work)
                recording = record_case(case, fs, program, args.logger, work, wrapper)
                if not args.control and any(recording.statuses):
                    # Every state's expectations stand on the commands' success.
                    print(f"FAILED: {fs.name}, {case.name}: the commands ended with the exit "
                          f"statuses {recording.statuses} on the logged disk, not all 0")
                    failures += 1
                    continue
                rng = random.Random(f"{args.seed}-{fs.name}-{case.name}")
                states = crash_states(recording, rng, args.subsets, args.write_prefixes,
                                      args.torn)
                numbered = list(enumerate(states))
                if args.state is not None:
                    numbered = [numbered[args.state]]

                def trial(item, work=work, case=case, fs=fs, recording=recording):
                    number, state = item
                    folder = os.path.join(work, f"state-{number}")
                    os.makedirs(folder)
                    try:
                        return check_state_image(case, fs, recording, state, program, folder)
                    except (OSError, RuntimeError, subprocess.SubprocessError) as error:
                        # A file that cannot be read, a mount that fails: the state is bad.
                        return [f"the state could not be checked: {error}", "The log (writes, "
                                "flushes, marks) up to the state's last write:",
                                operations_text(recording, state)]
                    finally:
                        shutil.rmtree(folder, ignore_errors=True)

                pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
                try:
                    results = list(pool.map(trial, numbered))
                finally:
                    # On a signal the states under way end (each undoing its own mounts), and
                    # no other begins.
                    pool.shutdown(wait=True, cancel_futures=True)
                bad = 0
                for (number, state), failure in zip(numbered, results):
                    if failure:
                        bad += 1
                        if bad <= 3 or not args.control:
                            print(f"FAILED: {fs.name}, {case.name}, state {number}: "
                                  f"{state.label}")
                            print("\n".join("  " + line for text in failure
                                             for line in text.splitlines()))
                failures += bad
                if args.control and not bad:
                    uncaught.append(f"{fs.name}, {case.name}")
                total += len(numbered)
                print(f"{fs.name:22} {case.name:20} {len(recording.writes):4d} writes "
                      f"{len(recording.flushes):3d} flushes  {len(numbered):4d} states "
                      f"{bad:4d} bad  {time.monotonic() - case_started:5.1f} s "
                      f"(exit statuses {recording.statuses})")
                os.unlink(recording.base)
    finally:
        CLEANUP.run_all()
    print(f"{total} states, {failures} bad, in {time.monotonic() - started:.0f} s.")
    if args.control:
        if not uncaught:
            print("The control, with the program's flushes made no-ops, was caught on every file "
                  "system and case, as it must be.")
            shutil.rmtree(args.work, ignore_errors=True)
            return 0
        print("FAILED: with the program's flushes made no-ops no state was bad on: " +
              "; ".join(uncaught) + ". This harness would not see a missing flush there.")
        return 1
    if failures:
        return 1
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


def leave_on_signal(number, _frame):
    raise SystemExit(128 + number)


if __name__ == "__main__":
    for caught in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(caught, leave_on_signal)
    # Ends itself, undoing its mounts, well before CTest's time-out would kill it where it stands.
    signal.alarm(TIME_LIMIT_SECONDS)
    sys.exit(main())

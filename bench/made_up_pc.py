#!/usr/bin/env python3
"""The made-up readings of the window benchmarks: a processor load, programs, disks and networks that
follow the same curves from one run to the next, whatever this machine does.

Run by bench/common.sh's made_up_load, as root of the benchmark's own user, mount and process
namespaces. It lays files of WORK over what the monitor reads: /proc/stat; the stat and statm files of
a desktop's worth of programs, processes of its own that only sleep; /proc/meminfo, whose memory in use
is the system's own and those programs'; each disk's /sys/block/*/stat;
each network interface's byte counters. Then it rewrites them ten times a second, in place and always
the same length, for a reader never to see a line of another length. The curves follow WORK/load:
"curve" (a busy machine's swing), "quiet" (a machine at rest), both from the moment the file was
written, or a fraction from 0 to 1 held flat, under which every rate holds still. WORK/ready appears
once every file is laid.
    usage: made_up_pc.py WORK
"""

import ctypes
import glob
import math
import os
import signal
import subprocess
import sys
import time

PROCESSORS = 16
TICKS = 100  # a processor's clock ticks a second
PAGE = os.sysconf("SC_PAGE_SIZE")

# A desktop's programs: name, share of the busy time, megabytes of private memory. The shares move
# apart on curves of their own, so the busiest programs change places from one second to the next.
PROGRAMS = [
    ("browser", 0.22, 1450), ("browser-gpu", 0.12, 610), ("mail", 0.08, 380), ("chat", 0.07, 520),
    ("music", 0.06, 240), ("editor", 0.06, 700), ("indexer", 0.05, 160), ("sync", 0.05, 210),
    ("antivirus", 0.05, 330), ("shell", 0.04, 190), ("photos", 0.04, 450), ("notes", 0.03, 120),
    ("backup", 0.03, 95), ("updater", 0.02, 60), ("audio", 0.02, 45), ("search", 0.02, 140),
    ("print-spooler", 0.01, 30), ("calendar", 0.01, 85), ("terminal", 0.01, 70), ("clock", 0.01, 25),
] + [("service-%02d" % n, 0.0, 8 + 3 * n) for n in range(20)]


def wave(t, period, phase):
    return math.sin(2 * math.pi * t / period + phase)


def swing(kind, t, period, phase, depth):
    """A factor moving by DEPTH either side of 1 on a wave of its own; 1 under a load held flat."""
    return 1 + depth * wave(t, period, phase) if kind in ("curve", "quiet") else 1


def load_at(kind, t):
    """The whole machine's busy fraction at T seconds after the curve was set."""
    if kind == "curve":
        return 0.5 + 0.25 * wave(t, 9, 0) + 0.1 * wave(t, 2.3, 0)
    if kind == "quiet":
        return 0.05 + 0.02 * wave(t, 7, 0) + 0.015 * wave(t, 1.9, 0)
    return float(kind)


def read_control(path):
    with open(path) as control:
        return control.read().strip(), os.fstat(control.fileno()).st_mtime


def bind(source, target):
    subprocess.run(["mount", "--bind", source, target], check=True)


def sleeping_child():
    """A process that sleeps until the writer ends."""
    pid = os.fork()
    if pid:
        return pid
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    while True:
        signal.pause()


class Overlay:
    """A file of WORK laid over TARGET and rewritten in place, its text always LENGTH long."""

    def __init__(self, work, name, target, text):
        self.path = os.path.join(work, name)
        with open(self.path, "w") as f:
            f.write(text)
        self.length = len(text)
        bind(self.path, target)
        self.file = open(self.path, "r+")

    def write(self, text):
        assert len(text) == self.length, (self.path, text)
        self.file.seek(0)
        self.file.write(text)
        self.file.flush()


class Program:
    def __init__(self, work, index, name, share, megabytes):
        self.pid = sleeping_child()
        self.name, self.share, self.megabytes = name, share, megabytes
        self.period, self.phase = 3 + (index * 1.7) % 11, index * 0.9
        with open("/proc/%d/stat" % self.pid) as f:
            real = f.read()
        self.start = real[real.rindex(")") + 2:].split()[19]
        self.busy = 0.0
        self.resident = megabytes
        self.stat = Overlay(work, "program-%d.stat" % index, "/proc/%d/stat" % self.pid, self.stat_text())
        self.statm = Overlay(work, "program-%d.statm" % index, "/proc/%d/statm" % self.pid,
                             self.statm_text(megabytes))

    def stat_text(self):
        ticks = int(self.busy)
        user, system = ticks * 3 // 4, ticks - ticks * 3 // 4
        return ("%d (%s) S 1 1 1 0 -1 4194304 0 0 0 0 %012d %012d 0 0 20 0 1 0 %s 100000000 1000 "
                "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                % (self.pid, self.name, user, system, self.start))

    def statm_text(self, megabytes):
        resident = int(megabytes * 1024 * 1024 / PAGE)
        shared = resident // 10
        return "%012d %012d %012d 1 0 %012d 0\n" % (resident * 2, resident + shared, shared, resident)

    def step(self, kind, t, seconds, load):
        wobble = swing(kind, t, self.period, self.phase, 0.6)
        self.busy += PROCESSORS * TICKS * seconds * load * self.share * wobble
        self.stat.write(self.stat_text())
        drift = swing(kind, t, self.period * 3, self.phase, 0.04)
        self.resident = self.megabytes * drift
        self.statm.write(self.statm_text(self.resident))


class Memory:
    """/proc/meminfo of a 16 GiB machine, whose memory in use is the system's own and its programs'."""

    TOTAL = 16 * 1024  # megabytes
    SYSTEM = 2560

    def __init__(self, work, programs):
        self.programs = programs
        self.overlay = Overlay(work, "meminfo", "/proc/meminfo", self.text())

    def text(self):
        used = self.SYSTEM + sum(program.resident for program in self.programs)
        free = max(self.TOTAL - used, 0)
        return "MemTotal:     %012d kB\nMemFree:      %012d kB\nMemAvailable: %012d kB\n" % (
            self.TOTAL * 1024, free * 1024, free * 1024)

    def step(self, kind, t, seconds, load):
        self.overlay.write(self.text())


class Disk:
    """The first disk reads and writes at a rate that follows the load; the others stay still."""

    def __init__(self, work, index, path):
        self.moving = index == 0
        self.read = self.written = 0.0
        self.overlay = Overlay(work, "disk-%d.stat" % index, path, self.text())

    def text(self):
        sectors_read, sectors_written = int(self.read), int(self.written)
        return " ".join("%016d" % n for n in (sectors_read // 64, 0, sectors_read, 0, sectors_written // 64,
                                              0, sectors_written, 0, 0, 0, 0)) + "\n"

    def step(self, kind, t, seconds, load):
        if not self.moving:
            return
        # Megabytes a second, in 512-byte sectors.
        if kind == "quiet":
            reading, writing = 0.3 * swing(kind, t, 4, 0, 1), 0.2 * swing(kind, t, 6, 1, 1)
        else:
            reading, writing = 40 * load * swing(kind, t, 5, 1, 0.8), 25 * load * swing(kind, t, 7, 2, 0.8)
        self.read += reading * 2048 * seconds
        self.written += writing * 2048 * seconds
        self.overlay.write(self.text())


class Network:
    """The first interface other than the loopback receives and sends; the others stay still."""

    def __init__(self, work, index, folder, moving):
        self.moving = moving
        self.received = self.sent = 0.0
        statistics = os.path.join(folder, "statistics")
        self.rx = Overlay(work, "net-%d.rx" % index, os.path.join(statistics, "rx_bytes"), "%016d\n" % 0)
        self.tx = Overlay(work, "net-%d.tx" % index, os.path.join(statistics, "tx_bytes"), "%016d\n" % 0)

    def step(self, kind, t, seconds, load):
        if not self.moving:
            return
        # Bytes a second: a few hundred kilobytes down on a busy machine, a trickle on a quiet one.
        scale = 600_000 if kind != "quiet" else 8_000
        self.received += scale * load * swing(kind, t, 6, 0.5, 0.7) * seconds
        self.sent += scale / 5 * load * swing(kind, t, 4, 1.5, 0.7) * seconds
        self.rx.write("%016d\n" % int(self.received))
        self.tx.write("%016d\n" % int(self.sent))


def disks():
    return sorted(path for path in glob.glob("/sys/block/*/stat") if os.path.exists(
        os.path.join(os.path.dirname(path), "device")))


def interfaces():
    names = sorted(os.listdir("/sys/class/net"))
    return [os.path.join("/sys/class/net", name) for name in names]


def main(work):
    control = os.path.join(work, "load")
    with open("/proc/stat") as f:
        rest = f.read().split("\n", 1)[1]
    busy = idle = 0.0

    def stat_text():
        return "cpu  %012d 0 0 %012d 0 0 0 0 0 0\n%s" % (busy, idle, rest)

    cpu = Overlay(work, "stat", "/proc/stat", stat_text())
    programs = [Program(work, index, *program) for index, program in enumerate(PROGRAMS)]
    parts = programs + [Memory(work, programs)]
    parts += [Disk(work, index, path) for index, path in enumerate(disks())]
    folders = interfaces()
    first = next((folder for folder in folders if not folder.endswith("/lo")), None)
    parts += [Network(work, index, folder, folder == first) for index, folder in enumerate(folders)]
    open(os.path.join(work, "ready"), "w").close()

    last = time.monotonic()
    while True:
        now = time.monotonic()
        kind, set_at = read_control(control)
        t = time.time() - set_at
        load = load_at(kind, t)
        seconds = now - last
        last = now
        busy += PROCESSORS * TICKS * seconds * load
        idle += PROCESSORS * TICKS * seconds * (1 - load)
        cpu.write(stat_text())
        for part in parts:
            part.step(kind, t, seconds, load)
        time.sleep(0.1)


if __name__ == "__main__":
    main(sys.argv[1])

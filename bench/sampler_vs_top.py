#!/usr/bin/python3
"""The live sampler against top over the same samples: `kes-driver monitor --ticks 11` (eleven samples
of the whole machine, processes included, one second apart) beside `top -b -n 11 -d 1`, in pairs (A B A B
...), each run's processor time (user plus system) from the kernel's accounting of the finished child.
Prints the medians and the median of the pairs' ratios. With CHILDREN, that many sleeping processes
are started first, so both read a machine with as many more processes.

Usage: bench/sampler_vs_top.py [BUILD_DIR] [PAIRS] [CHILDREN]   (9 pairs and no children by default)
"""
import os
import statistics
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/linux"
PAIRS = int(sys.argv[2]) if len(sys.argv) > 2 else 9
CHILDREN = int(sys.argv[3]) if len(sys.argv) > 3 else 0
SAMPLER = [os.path.join(BUILD, "bin", "kes-driver"), "monitor", "--ticks", "11"]
TOP = ["top", "-b", "-n", "11", "-d", "1"]


def cpu_ms(command):
    """The processor time of one run of COMMAND, its output thrown away, in milliseconds."""
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("%s ended with %d" % (" ".join(command), child.returncode))
    return (usage.ru_utime + usage.ru_stime) * 1000


def sleepers(count):
    """COUNT sleeping children, ended by end_sleepers."""
    return [subprocess.Popen(["sleep", "3600"]) for _ in range(count)]


def end_sleepers(children):
    for child in children:
        child.kill()
    for child in children:
        child.wait()


def main():
    children = sleepers(CHILDREN)
    try:
        with tempfile.TemporaryDirectory() as root:
            os.environ["KESTRUNE_SIM_ROOT"] = os.path.join(root, "sim")
            cpu_ms(SAMPLER)  # seeds the simulated PC, whose adapters the probe reads
            pairs = [(cpu_ms(SAMPLER), cpu_ms(TOP)) for _ in range(PAIRS)]
    finally:
        end_sleepers(children)
    sampler = statistics.median(a for a, _ in pairs)
    top = statistics.median(b for _, b in pairs)
    ratio = statistics.median(a / b for a, b in pairs if b > 0)
    extra = " with %d more processes" % CHILDREN if CHILDREN else ""
    print("11 samples 1 s apart%s: sampler %.1f ms of processor, top %.1f ms: %.2fx  (median of %d pairs)"
          % (extra, sampler, top, ratio, PAIRS))


main()

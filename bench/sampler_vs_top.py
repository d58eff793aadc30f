#!/usr/bin/python3
"""The live sampler against top over the same samples: `kes-driver monitor --ticks 11` (eleven samples
of the whole machine, processes included, one second apart) beside `top -b -n 11 -d 1`, in pairs (A B A B
...), each run's processor time (user plus system) from the kernel's accounting of the finished child.
Prints the medians and the median of the pairs' ratios.

Usage: bench/sampler_vs_top.py [BUILD_DIR] [PAIRS]   (9 pairs by default)
"""
import os
import statistics
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/linux"
PAIRS = int(sys.argv[2]) if len(sys.argv) > 2 else 9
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


def main():
    with tempfile.TemporaryDirectory() as root:
        os.environ["KESTRUNE_SIM_ROOT"] = os.path.join(root, "sim")
        cpu_ms(SAMPLER)  # seeds the simulated PC, whose adapters the probe reads
        pairs = [(cpu_ms(SAMPLER), cpu_ms(TOP)) for _ in range(PAIRS)]
    sampler = statistics.median(a for a, _ in pairs)
    top = statistics.median(b for _, b in pairs)
    ratio = statistics.median(a / b for a, b in pairs if b > 0)
    print("11 samples 1 s apart: sampler %.1f ms of processor, top %.1f ms: %.2fx  (median of %d pairs)"
          % (sampler, top, ratio, PAIRS))


main()

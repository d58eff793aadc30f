#!/usr/bin/env bash
# kes-driver probe and drives: usage DRIVER [EMULATOR]. Natively on the simulated PC the figures are this
# machine's; under Wine whatever Wine answers, and every slot still prints.
source "$(dirname "$0")/prelude.sh"
[ -z "$emulator" ] && export KESTRUNE_SIM_ROOT=$work/sim

run probe > "$work/probe" 2>&1 || fail "probe exits 0"
tr -d '\r' < "$work/probe" > "$work/probe.txt"
[ "$(grep -c '^-- one second later$' "$work/probe.txt")" == 1 ] || fail "probe: two readings"
for line in '^processor by system times: [0-9.]*%$' '^memory: [0-9]* of [1-9][0-9]* bytes available$' \
    '^disks: ' '^graphics counters: ' '^processes: [1-9][0-9]*$' '^logical processors: [1-9][0-9]*$' \
    '^nvidia-smi.exe: (present|absent)$'; do
    [ "$(grep -cE "$line" "$work/probe.txt")" == 2 ] || fail "probe: [$line] in each reading"
done
if [ -z "$emulator" ]; then
    grep -q '^network Loopback Pseudo-Interface 1: [0-9]* bytes in' "$work/probe.txt" || fail "probe: loopback"
    grep -q '^graphics adapter NVIDIA RTX 3060: .* temperature 45.2$' "$work/probe.txt" || fail "probe: adapters"
fi

# Five published samples, numbered 1 to 5, each with real memory figures; the busiest programs from the
# second on.
run monitor --ticks 5 > "$work/monitor" 2>&1 || fail "monitor exits 0"
tr -d '\r' < "$work/monitor" > "$work/monitor.txt"
[ "$(grep -oE '^sample [0-9]+:' "$work/monitor.txt" | tr -d 'sample :' | tr '\n' ' ')" == "1 2 3 4 5 " ] ||
    fail "monitor: samples 1 to 5 in order"
[ "$(grep -cE '^sample [2-5]: processor [0-9.]+%, memory [1-9][0-9]* of [1-9][0-9]* bytes \([0-9.]+%\), disk read' \
    "$work/monitor.txt")" == 4 ] || fail "monitor: processor and memory figures"
grep -qE '^sample 1: processor measuring, memory [1-9][0-9]* of .*disk read measuring write measuring bytes/s, network received measuring' "$work/monitor.txt" ||
    fail "monitor: no processor reading and no rates in the first sample"
grep -qE '^sample 2: .*network received [0-9]+ sent [0-9]+ bytes/s' "$work/monitor.txt" || fail "monitor: rates from sample 2"
[ "$(grep -c '^  using the processor:' "$work/monitor.txt")" == 4 ] || fail "monitor: processor rows from sample 2"
[ "$(grep -c '^  using memory:' "$work/monitor.txt")" == 4 ] || fail "monitor: memory rows from sample 2"
[ "$(grep -cE '^    .+: [0-9.]+%, [0-9]+ bytes, [1-9][0-9]* process(es)?$' "$work/monitor.txt")" -ge 4 ] ||
    fail "monitor: process rows"
if [ -z "$emulator" ]; then
    grep -qE '^    .+: [0-9.]+%, [1-9][0-9]* bytes, ' "$work/monitor.txt" || fail "monitor: this machine's process memory"
fi
run monitor --ticks 0 > /dev/null 2>&1; [ $? == 2 ] || fail "monitor --ticks 0 is a bad argument"

run drives > "$work/drives" 2>&1 || fail "drives exits 0"
tr -d '\r' < "$work/drives" > "$work/drives.txt"
grep -q '^Windows is on disk ' "$work/drives.txt" || fail "drives: the Windows disk line"
# Drive C lives on a disk only where the simulated PC's folder is on a block device (not an overlay).
if [ -z "$emulator" ] && [ -e "/sys/dev/block/$(stat -c '%Hd:%Ld' "$work")" ]; then
    grep -q '^drive C: on disk [0-9]*$' "$work/drives.txt" || fail "drives: drive C"
    grep -qE '^disk 0: .*seek penalty (yes|no|unknown)' "$work/drives.txt" || fail "drives: disk 0"
fi

run health disks --lang pt-BR > "$work/health" 2>&1 || fail "health disks exits 0"
tr -d '\r' < "$work/health" > "$work/health.txt"
grep -qE '^disk [0-9]+|^no physical disk found$' "$work/health.txt" || fail "health disks: a line per disk"

if [ -z "$emulator" ]; then
    # A fresh simulated PC is whole before its first query, and a disk that is not NVMe reads its
    # health from the storage answer: healthy, unless the state says otherwise.
    fresh=$work/fresh
    KESTRUNE_SIM_ROOT=$fresh run drives > "$work/fresh-drives" 2>&1 || fail "drives on a fresh PC exits 0"
    grep -q '^Windows is on disk [0-9]' "$work/fresh-drives" || fail "drives on a fresh PC: the Windows disk"
    KESTRUNE_SIM_ROOT=$fresh run health disks > "$work/fresh-health" 2>&1 || fail "health disks exits 0 again"
    if ! grep -q '^disk [0-9]*: .*nvme' "$work/fresh-health" && grep -q '^disk ' "$work/fresh-health"; then
        grep -q 'status Healthy,' "$work/fresh-health" || fail "health disks: a healthy disk"
        python3 - "$fresh/state.json" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
state["disks"] = {"health": {"0": "Warning"}}
json.dump(state, open(sys.argv[1], "w"))
PY
        KESTRUNE_SIM_ROOT=$fresh run health disks > "$work/fresh-health" 2>&1
        grep -q 'status Warning,' "$work/fresh-health" || fail "health disks: the state's warning"
    fi
fi

run sysinfo > "$work/sysinfo" 2>&1 || fail "sysinfo exits 0"
tr -d '\r' < "$work/sysinfo" > "$work/sysinfo.txt"
if [ -z "$emulator" ]; then
    # The simulated PC's registry: an Intel processor and an NVIDIA adapter beside the built-in one.
    diff <(printf 'Windows: 10.0.22631.4317\nprocessor: Intel Core i7-10700\ngraphics: NVIDIA GeForce RTX 3060\n') \
        "$work/sysinfo.txt" > /dev/null || fail "sysinfo: the simulated PC's names"
else
    grep -qE '^Windows: [0-9]+\.[0-9]+\.[0-9]+' "$work/sysinfo.txt" || fail "sysinfo: Wine's version"
fi

[ $failures -eq 0 ] || { cat "$work/probe.txt" "$work/monitor.txt" "$work/drives.txt" "$work/health.txt" "$work/sysinfo.txt" "$work/fresh-drives" "$work/fresh-health" 2> /dev/null; exit 1; }
echo "probe, monitor, drives, health and sysinfo: all checks passed"

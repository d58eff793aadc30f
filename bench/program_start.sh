#!/usr/bin/env bash
# The program's start: time to its first-shown record and its resident memory at that moment, the
# median of RUNS starts (5 by default) under the offscreen platform and under Xvfb. One warm-up start
# first seeds the simulated PC, as every later start finds it.
#   usage: bench/program_start.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/linux}
runs=${2:-5}
program=$build/bin/kestrune
driver=$build/bin/kes-driver
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export KESTRUNE_SIM_ROOT=$work/sim XDG_RUNTIME_DIR=$work/run
unset LOCALAPPDATA USERPROFILE
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
data=$("$driver" log INFO "start benchmark" | tr -d '\r')
data=${data//\\//}
log="$KESTRUNE_SIM_ROOT/${data:0:1}/${data:3}/app.log"

# Starts the program, waits for its first-shown record, ends it; prints "SHOWN SINCE-START MB".
one_start() {
    local before
    before=$(grep -c "Window shown in" "$log" || true)
    "$program" > /dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 600); do
        [ "$(grep -c "Window shown in" "$log" || true)" -gt "$before" ] && break
        sleep 0.05
    done
    kill "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null || true
    grep "Window shown in" "$log" | tail -1 |
        sed -E 's/.*Window shown in ([0-9]+) ms \(([0-9]+) ms since the process started; working set ([0-9.]+) MB\).*/\1 \2 \3/'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() {
    local name=$1
    one_start > /dev/null
    : > "$work/figures"
    for _ in $(seq "$runs"); do one_start >> "$work/figures"; done
    printf '%-10s first-shown after start of main %6s ms | after process creation %6s ms | resident %6s MB  (median of %s)\n' \
        "$name" "$(cut -d' ' -f1 "$work/figures" | median)" "$(cut -d' ' -f2 "$work/figures" | median)" \
        "$(cut -d' ' -f3 "$work/figures" | median)" "$runs"
}

QT_QPA_PLATFORM=offscreen measure offscreen
if command -v Xvfb > /dev/null; then
    display=99
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1400x900x24 -nolisten tcp > /dev/null 2>&1 &
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb measure Xvfb
else
    echo "Xvfb          not installed; skipped"
fi

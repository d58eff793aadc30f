#!/usr/bin/env bash
# The program's start: time to its first-shown record and its resident memory at that moment, the
# median of RUNS starts (5 by default) under the offscreen platform and under Xvfb, each beside the floor:
# a bare Qt Quick window with one text, started in the same run, so the start reads as a ratio. One
# warm-up start first seeds the simulated PC, as every later start finds it.
#   usage: bench/program_start.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/linux}
runs=${2:-5}
program=$build/bin/kestrune
floor=$build/bin/bare_window
driver=$build/bin/kes-driver
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export KESTRUNE_SIM_ROOT=$work/sim XDG_RUNTIME_DIR=$work/run
unset LOCALAPPDATA USERPROFILE
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
data=$("$driver" log INFO "start benchmark" | tr -d '\r')
data=${data//\\//}
log="$KESTRUNE_SIM_ROOT/${data:0:1}/${data:3}/app.log"

# Starts COMMAND, its output kept in $work/NAME.out, waits for a new first-shown record in FILE, ends it;
# prints "SHOWN SINCE-START MB". Usage: one_start FILE COMMAND...
one_start() {
    local file=$1 before
    shift
    before=$(grep -c "Window shown in" "$file" 2> /dev/null || true)
    "$@" >> "$work/${1##*/}.out" 2>&1 &
    local pid=$!
    for _ in $(seq 600); do
        [ "$(grep -c "Window shown in" "$file" 2> /dev/null || true)" -gt "${before:-0}" ] && break
        sleep 0.05
    done
    kill "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null || true
    grep "Window shown in" "$file" | tail -1 |
        sed -E 's/.*Window shown in ([0-9]+) ms \(([0-9]+) ms since the process started; working set ([0-9.]+) MB\).*/\1 \2 \3/'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The medians of RUNS starts of one command: "SHOWN SINCE-START MB". Usage: medians FILE COMMAND...
medians() {
    one_start "$@" > /dev/null
    : > "$work/figures"
    for _ in $(seq "$runs"); do one_start "$@" >> "$work/figures"; done
    echo "$(cut -d' ' -f1 "$work/figures" | median) $(cut -d' ' -f2 "$work/figures" | median)" \
        "$(cut -d' ' -f3 "$work/figures" | median)"
}

measure() {
    local name=$1 program_figures floor_figures
    program_figures=$(medians "$log" "$program")
    floor_figures=$(medians "$work/${floor##*/}.out" "$floor")
    read -r shown since mb <<< "$program_figures"
    read -r floor_shown floor_since floor_mb <<< "$floor_figures"
    printf '%-10s first-shown after start of main %6s ms | after process creation %6s ms | resident %6s MB  (median of %s)\n' \
        "$name" "$shown" "$since" "$mb" "$runs"
    printf '%-10s bare window                     %6s ms |                        %6s ms | resident %6s MB\n' \
        "" "$floor_shown" "$floor_since" "$floor_mb"
    awk -v a="$since" -v b="$floor_since" -v m="$mb" -v f="$floor_mb" -v name="$name" \
        'BEGIN { printf "%-10s against the floor: %.1fx its time since process creation, %+.1f MB\n", name, (b > 0 ? a / b : 0), m - f }'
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

#!/usr/bin/env bash
# What the window costs at rest: the processor time and the context switches of the program, and the
# processor time of its UI thread alone, from /proc, over SECONDS (30 by default) on each page with the
# pointer outside the window, and started hidden in the notification area (--background, when trayer
# can stand in for one). Under Xvfb, each page opened by a click on its sidebar entry and given a few
# seconds to finish its first fill before the count starts. The Live monitor page samples every second,
# so its figure is the cost of that tick.
#   usage: bench/idle_cost.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:-build/linux}
seconds=${2:-30}
program=$build/bin/kestrune
driver=$build/bin/kes-driver
settle=5
make_work
own_sim "idle benchmark"
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "$tool not installed; skipped"; exit 0; }
done
start_xvfb
ticks_per_second=$(getconf CLK_TCK)

# Processor time in clock ticks, every thread's, ended ones included.
ticks() { sed -E 's/.*\) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# The UI thread's processor time in nanoseconds: at a few milliseconds a second, clock ticks are too
# coarse to tell one change from another.
ui_nanoseconds() { cut -d' ' -f1 "/proc/$1/task/$1/schedstat"; }

# The context switches of each living thread, "TID COUNT" a line.
switches() {
    local task
    for task in /proc/"$1"/task/*; do
        awk -v tid="${task##*/}" '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print tid, n + 0 }' \
            "$task/status" 2> /dev/null || true
    done
}

# Counts for SECONDS and prints "NAME  ms of processor a second  switches a second  ms of the UI
# thread a second". The switches are those of the threads living at the end, from the start or from
# their own start; a thread that ended meanwhile is left out.
measure() {
    local name=$1 pid=$2 t0 t1 u0 u1 switched
    sleep "$settle"
    t0=$(ticks "$pid")
    u0=$(ui_nanoseconds "$pid")
    switches "$pid" > "$work/switches.before"
    sleep "$seconds"
    t1=$(ticks "$pid")
    u1=$(ui_nanoseconds "$pid")
    switches "$pid" > "$work/switches.after"
    switched=$(awk 'NR == FNR { before[$1] = $2; next } { n += $2 - before[$1] } END { print n + 0 }' \
        "$work/switches.before" "$work/switches.after")
    awk -v name="$name" -v dt=$((t1 - t0)) -v du=$((u1 - u0)) -v ds="$switched" -v s="$seconds" \
        -v hz="$ticks_per_second" \
        'BEGIN { printf "%-18s %8.2f ms of processor a second %9.1f context switches a second %8.2f ms on the UI thread\n", name, dt * 1000 / hz / s, ds / s, du / 1e6 / s }'
}

wait_for_record() {
    local record=$1 before=$2
    for _ in $(seq 600); do
        [ "$(grep -c "$record" "$log" 2> /dev/null || true)" -gt "$before" ] && return 0
        sleep 0.05
    done
    echo "no \"$record\" record in the log" >&2
    exit 1
}

# The sidebar entries' centres in the window: five pages in a list from y 72 in steps of 52, and the
# Advanced settings entry first of the three entries 20 px above the bottom of the window.
pages=("Home:128:96" "Startup apps:128:148" "Live monitor:128:200" "Apps & updates:128:252" "Fix-it tools:128:304"
    "Advanced settings:128:620")

before=$(grep -c "Window shown in" "$log" 2> /dev/null || true)
"$program" > "$work/program.out" 2>&1 &
pid=$!
wait_for_record "Window shown in" "$before"
window=$(xdotool search --sync --pid "$pid" --onlyvisible --name Kestrune | head -1)
for page in "${pages[@]}"; do
    IFS=: read -r name x y <<< "$page"
    xdotool mousemove --window "$window" "$x" "$y" click 1 mousemove 1399 899
    measure "$name" "$pid"
done
kill "$pid"
wait "$pid" 2> /dev/null || true

if ! command -v trayer > /dev/null; then
    echo "hidden             no notification area (trayer not installed); skipped"
    exit 0
fi
trayer > /dev/null 2>&1 &
sleep 1
"$driver" settings set auto_free_memory true > /dev/null
before=$(grep -c "Started in the notification area" "$log" 2> /dev/null || true)
"$program" --background >> "$work/program.out" 2>&1 &
pid=$!
wait_for_record "Started in the notification area" "$before"
measure "hidden" "$pid"

#!/usr/bin/env bash
# What the window costs at rest: the processor time and the context switches of the program, and the
# processor time of its UI thread alone, from /proc, over SECONDS (30 by default), beside its floor,
# the barest Qt Quick window on the same display counted over the same seconds. Cases: each page with
# the pointer outside the window; Home and the Live monitor covered by another window (the floor's,
# raised over it); Home under a quiet machine's load, a few per cent that never stands still; Home with
# the processor load held full and flat and animations off, so the dial's value cannot move; and started
# hidden in the notification area (--background, on a private session bus with a watcher of
# notification items) beside a bare window hidden with an icon. Under Xvfb, kept
# up between clients; each page opened by a click on its sidebar entry and given a few seconds to
# finish its first fill before the count starts. The Live monitor page samples every second, so its
# figure is the cost of that tick.
# Home in view, whose dial moves with each reading, is counted beside a second floor: the bare window
# with --steps, a dot moved in the dial's five eased 50 ms steps and its landing once a second, so the
# frames the animation asks for are charged to the toolkit, not to the page. It lies under the program's
# window, moved off its corner so that its dot stays in sight. Home is counted a second time beside a
# content floor: the same stepping window with a page's worth of static content under the dot
# (--steps --cards), raised in the stepping window's place for that count.
# The readings the program takes are not this machine's but made-up ones, so the dial, the charts and
# the process lists move alike from one run to the next and two builds' runs can be set side by side:
# the script runs itself in a user, mount and process namespace of its own, where the processor load,
# a desktop's programs, the disks and the networks are files it rewrites ten times a second
# (bench/made_up_pc.py). Each case starts its curve again (a busy machine's swing, or the quiet one) as
# its settling starts; the flat case holds the load full and the programs still. The Live monitor is counted twice: from a few seconds
# after it opens, while its charts spread their first minute over more slots each tick, and once they hold
# a full minute, which each tick moves on by one slot. CASES, an extended regular expression, picks the
# cases counted by name (all by default). Needs unshare and python3.
#   usage: bench/idle_cost.sh [BUILD_DIR] [SECONDS] [CASES]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
own_namespace "$@"
build=${1:-build/linux}
seconds=${2:-30}
cases=${3:-.}
program=$build/bin/kestrune
floor=$build/bin/bare_window
floor_tray=$build/bin/bare_tray
driver=$build/bin/kes-driver
settle=5
make_work
own_sim "idle benchmark"
for tool in Xvfb xdotool python3; do
    command -v "$tool" > /dev/null || { echo "$tool not installed; skipped"; exit 0; }
done
made_up_load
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

# The figures of PID from now on: "TICKS UI-NANOSECONDS" to stdout and its threads' switches to FILE.
snapshot() {
    echo "$(ticks "$1") $(ui_nanoseconds "$1")"
    switches "$1" > "$2"
}

# "ms of processor a second, switches a second, ms of the UI thread a second" of PID over the seconds
# since BEFORE (a snapshot) and FILE (its switches). The switches are those of the threads living at
# the end, from the start or from their own start; a thread that ended meanwhile is left out.
rates() {
    local pid=$1 file=$2 t0 u0 t1 u1 switched
    read -r t0 u0 <<< "$3"
    t1=$(ticks "$pid")
    u1=$(ui_nanoseconds "$pid")
    switches "$pid" > "$file.after"
    switched=$(awk 'NR == FNR { before[$1] = $2; next } { n += $2 - before[$1] } END { print n + 0 }' \
        "$file" "$file.after")
    awk -v dt=$((t1 - t0)) -v du=$((u1 - u0)) -v ds="$switched" -v s="$seconds" -v hz="$ticks_per_second" \
        'BEGIN { printf "%.2f %.1f %.2f", dt * 1000 / hz / s, ds / s, du / 1e6 / s }'
}

# Counts the program PID and the floor FLOOR-PID, called FLOOR-NAME ("bare window" unless given),
# over the same SECONDS and prints a line of each one's processor time, context switches and UI thread
# time a second, and the program's excess. The made-up load keeps what it holds, or starts its curve again.
measure() {
    local name=$1 pid=$2 floor_pid=$3 floor_name=${4:-bare window} a b
    [[ $name =~ $cases ]] || return 0
    local load
    load=$(cat "$work/load")
    case $load in curve | quiet) set_load "$load" ;; esac
    sleep "$settle"
    a=$(snapshot "$pid" "$work/program.switches")
    b=$(snapshot "$floor_pid" "$work/floor.switches")
    sleep "$seconds"
    read -r pa ps pu <<< "$(rates "$pid" "$work/program.switches" "$a")"
    read -r fa fs fu <<< "$(rates "$floor_pid" "$work/floor.switches" "$b")"
    awk -v name="$name" -v pa="$pa" -v ps="$ps" -v pu="$pu" -v floor="$floor_name" -v fa="$fa" -v fs="$fs" \
        -v fu="$fu" 'BEGIN {
        printf "%-24s program %7.2f ms/s processor %6.1f switches/s %7.2f ms/s UI thread", name, pa, ps, pu
        printf " | %s %5.2f ms/s %5.1f switches/s %5.2f ms/s UI | excess %+7.2f ms/s", floor, fa, fs, fu, pa - fa
        if (fa > 0.05) printf ", ratio %.1fx", pa / fa
        if (fu > 0.05) printf ", UI ratio %.1fx", pu / fu
        printf "\n" }'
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

# Starts the program with ARGS, waits for RECORD in its log and sets pid.
start_program() {
    local record=$1 before
    shift
    before=$(grep -c "$record" "$log" 2> /dev/null || true)
    "$program" "$@" >> "$work/program.out" 2>&1 &
    pid=$!
    wait_for_record "$record" "$before"
}

stop() {
    kill "$1"
    wait "$1" 2> /dev/null || true
}

# The floor first, so the program's window, mapped later, lies over it at the same corner.
"$floor" > "$work/floor.out" 2>&1 &
floor_pid=$!
# The floor by its title: a search for any name also finds the root window, which does not move.
floor_window=$(xdotool search --sync --pid "$floor_pid" --onlyvisible --name "^bare_window$" | head -1)
xdotool windowmove "$floor_window" 0 0 windowsize "$floor_window" 1400 900
"$floor" --steps > "$work/stepping.out" 2>&1 &
stepping_pid=$!
stepping_window=$(xdotool search --sync --pid "$stepping_pid" --onlyvisible --name "^bare_window$" | head -1)
xdotool windowmove "$stepping_window" 180 160
"$floor" --steps --cards > "$work/content.out" 2>&1 &
content_pid=$!
content_window=$(xdotool search --sync --pid "$content_pid" --onlyvisible --name "^bare_window$" | head -1)
xdotool windowmove "$content_window" 180 160
xdotool windowraise "$stepping_window"
start_program "Window shown in"
window=$(xdotool search --sync --pid "$pid" --onlyvisible --name Kestrune | head -1)
xdotool windowmove --sync "$window" 0 0
for page in "${pages[@]}"; do
    IFS=: read -r name x y <<< "$page"
    xdotool mousemove --window "$window" "$x" "$y" click 1 mousemove 1399 899
    if [ "$name" = Home ]; then
        measure "$name" "$pid" "$stepping_pid" "stepping window"
        xdotool windowraise "$content_window" windowraise "$window"
        measure "Home, content floor" "$pid" "$content_pid" "content floor"
        xdotool windowraise "$stepping_window" windowraise "$window"
    else
        measure "$name" "$pid" "$floor_pid"
    fi
    if [ "$name" = "Live monitor" ]; then settle=62 measure "Live monitor, full minute" "$pid" "$floor_pid"; fi
done
IFS=: read -r name x y <<< "${pages[0]}"
xdotool mousemove --window "$window" "$x" "$y" click 1 mousemove 1399 899
set_load quiet
measure "Home, quiet load" "$pid" "$stepping_pid" "stepping window"
set_load curve
xdotool windowraise "$floor_window"
measure "Home, covered" "$pid" "$floor_pid"
# The Live monitor keeps sampling under cover, drawing nothing until it shows again.
IFS=: read -r name x y <<< "${pages[2]}"
xdotool windowraise "$window" mousemove --window "$window" "$x" "$y" click 1 mousemove 1399 899
xdotool windowraise "$floor_window"
measure "Live monitor, covered" "$pid" "$floor_pid"
stop "$pid"

# The load held full and flat, so the dial's value cannot move; animations off.
"$driver" tweak apply visual_effects > /dev/null
set_load 1
start_program "Window shown in"
window=$(xdotool search --sync --pid "$pid" --onlyvisible --name Kestrune | head -1)
xdotool windowmove --sync "$window" 0 0 mousemove 1399 899
measure "Home, flat full load" "$pid" "$floor_pid"
set_load curve
stop "$pid"
stop "$floor_pid"
stop "$stepping_pid"
stop "$content_pid"
"$driver" tweak off visual_effects > /dev/null

if ! start_tray_host; then
    echo "hidden                   no notification area (dbus-daemon or the tray watcher missing); skipped"
    exit 0
fi
"$driver" settings set auto_free_memory true > /dev/null
"$floor_tray" --background > "$work/floor.out" 2>&1 &
floor_pid=$!
start_program "Started in the notification area" --background
measure "hidden" "$pid" "$floor_pid"

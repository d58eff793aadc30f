#!/usr/bin/env bash
# Long lists: the real window under Xvfb on simulated PCs that hold N startup programs and N updates
# (N = 259, 1,009, 2,009, 5,000), each start paired with one of the 9-program PC (9 startup programs,
# 9 updates) just before it, A B A B, so the load of this shared machine drifts between pairs, not
# within one. In each start it opens Startup apps, types one search keystroke and clears it, drags the
# scrollbar's thumb to the end and back and turns the wheel a hundred steps down; then it opens Apps &
# updates, shows all updates, drags and turns the wheel the same. For each step it reports the wall time
# from the action until the list's part of the screen last changed (read from the X server, so it
# counts the whole process: the jobs that read the entries and the UI thread that makes the rows), the
# UI thread's processor time, and the program's resident memory after the step. Each figure is the
# median of RUNS pairs (3 by default), with its ratio (times) or difference (memory) to the 9-program
# PC of the same pairs.
#   usage: bench/long_lists.sh [BUILD_DIR] [RUNS] [SIZES...]
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/common.sh"
build=${1:-build/linux}
runs=${2:-3}
shift $(($# > 2 ? 2 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(259 1009 2009 5000)
program=$(realpath "$build/bin/kestrune")
driver=$(realpath "$build/bin/kes-driver")
screen=$(realpath "$here/long_lists_screen.py")
command -v Xvfb > /dev/null && command -v xdotool > /dev/null || {
    echo "Xvfb or xdotool is missing"
    exit 1
}
make_work
tick=$(getconf CLK_TCK)

start_xvfb
unset LOCALAPPDATA USERPROFILE

# A simulated PC in $work/NAME with STARTUP more Run entries and UPDATES more apps with a newer version
# (bench/long_pc.py). Usage: make_pc NAME STARTUP UPDATES.
make_pc() {
    local root=$work/$1
    mkdir -p -m 700 "$root/run"
    KESTRUNE_SIM_ROOT=$root/sim XDG_RUNTIME_DIR=$root/run "$driver" log INFO "long lists benchmark" > /dev/null
    python3 "$here/long_pc.py" "$root/sim" "$2" "$3"
}

# The profile's own PC has 9 startup programs and 6 updates.
make_pc base 0 3
for n in "${sizes[@]}"; do make_pc "n$n" $((n - 9)) $((n - 6)); done

ui_ticks() { awk '{ print $14 + $15 }' "/proc/$1/task/$1/stat"; }
all_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
resident() { awk '/VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }
now() { date +%s.%N; }
# Waits until the whole program (the UI thread and its jobs) has used at most two ticks in QUIET
# tenths of a second (5 unless given). Usage: settle PID [QUIET].
settle() {
    local pid=$1 wanted=${2:-5} since now quiet=0
    since=$(all_ticks "$pid")
    for _ in $(seq 3000); do
        sleep 0.1
        now=$(all_ticks "$pid")
        if [ $((now - since)) -le 2 ]; then quiet=$((quiet + 1)); else quiet=0; since=$now; fi
        [ "$quiet" -ge "$wanted" ] && break
    done
}
# The last change of the watched region after START, in seconds after START; 0 when none came.
shown_after() {
    awk -v s="$1" '$1 > s { last = $1 } END { printf "%.3f", last ? last - s : 0 }' "$work/screen"
}
# One step: ACTION runs once the program is quiet; records "NAME STEP SHOWN UI MB" in $work/step.
# Usage: step PID LABEL QUIET ACTION...
step() {
    local pid=$1 label=$2 quiet=$3 start ui
    shift 3
    settle "$pid"
    ui=$(ui_ticks "$pid")
    start=$(now)
    "$@"
    settle "$pid" "$quiet"
    echo "$label $(shown_after "$start") $(awk -v t=$(($(ui_ticks "$pid") - ui)) -v k="$tick" \
        'BEGIN { printf "%.3f", t / k }') $(resident "$pid")" >> "$work/steps"
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# Watches the window's region X Y W H into $work/screen from now on.
watch() {
    [ -z "${watcher:-}" ] || { kill "$watcher" 2> /dev/null || true; wait "$watcher" 2> /dev/null || true; }
    python3 "$screen" watch "$window" "$@" >> "$work/screen" &
    watcher=$!
}
# Finds the page's scrollbar thumb (thumb_y, empty when there is none) before a drag is timed: looking
# for it reads the screen, which is no part of the drag.
find_thumb() {
    thumb_y=$(python3 "$screen" thumb "$window" "$thumb_x" "$body_top" "$body_bottom")
}
# Presses the thumb found, moves it to the body's end, then back to its start.
drag_to_end() {
    [ -n "$thumb_y" ] || return 0
    xdotool mousemove --window "$window" "$thumb_x" "$thumb_y" mousedown 1
    xdotool mousemove --window "$window" "$thumb_x" "$((body_bottom - 1))"
}
drag_back() {
    [ -n "$thumb_y" ] || return 0
    xdotool mousemove --window "$window" "$thumb_x" "$((body_top - 200))" mouseup 1
}
wheel() {
    xdotool mousemove --window "$window" "$list_x" "$((body_top + 200))"
    xdotool click --repeat 100 --delay 1 5
}

# Where the window is clicked and watched, in its own coordinates at 1220 × 800: the sidebar's
# Startup apps and Apps & updates items, the Startup search field, the "Show all" link under six
# update rows, the page body's extent, a strip of the lists' names and the scrollbar's thumb column.
startup_y=148
apps_y=252
search_x=1070
search_y=193
show_all_x=330
show_all_y=614
body_top=120
body_bottom=796
list_x=300
strip_w=300
thumb_x=1209

# One start on the PC NAME: appends its steps to $work/figures as "TAG LABEL SHOWN UI MB".
# Usage: one_run NAME TAG
one_run() {
    local name=$1 tag=$2 root=$work/$1 pid log shown
    export KESTRUNE_SIM_ROOT=$root/sim XDG_RUNTIME_DIR=$root/run
    log=$(sim_log "start")
    shown=$(grep -c "Window shown in" "$log" 2> /dev/null || true)
    "$program" > "$work/$name.out" 2>&1 &
    pid=$!
    for _ in $(seq 600); do
        [ "$(grep -c "Window shown in" "$log" 2> /dev/null || true)" -gt "${shown:-0}" ] && break
        sleep 0.05
    done
    window=$(xdotool search --sync --limit 1 --pid "$pid" --name '^Kestrune$')
    xdotool windowsize --sync "$window" 1220 800
    : > "$work/steps" && : > "$work/screen"
    watcher=
    watch "$list_x" "$body_top" "$strip_w" $((body_bottom - body_top))
    settle "$pid"
    echo "start - - $(resident "$pid")" >> "$work/steps"
    step "$pid" startup.open 5 click 120 "$startup_y"
    click "$search_x" "$search_y"
    step "$pid" startup.key 5 xdotool key 1
    step "$pid" startup.clear 5 xdotool key BackSpace
    find_thumb
    step "$pid" startup.end 5 drag_to_end
    step "$pid" startup.back 5 drag_back
    step "$pid" startup.wheel 5 wheel
    step "$pid" apps.open 30 click 120 "$apps_y"
    step "$pid" apps.all 5 click "$show_all_x" "$show_all_y"
    find_thumb
    step "$pid" apps.end 5 drag_to_end
    step "$pid" apps.back 5 drag_back
    step "$pid" apps.wheel 5 wheel
    sed "s/^/$tag /" "$work/steps" >> "$work/figures"
    kill "$watcher" "$pid" 2> /dev/null || true
    wait "$watcher" "$pid" 2> /dev/null || true
}

: > "$work/figures"
for _ in $(seq "$runs"); do
    for n in "${sizes[@]}"; do
        one_run base "base$n"
        one_run "n$n" "n$n"
    done
done
[ -z "${KEEP_FIGURES:-}" ] || cp "$work/figures" "$KEEP_FIGURES"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median of column COLUMN of the step LABEL on the PC NAME.
figure() { awk -v n="$1" -v l="$2" -v c="$3" '$1 == n && $2 == l { print $c }' "$work/figures" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b < 0.005) b = 0.005; printf "%.1fx", a / b }'; }
# A median of an even number of runs can be a half megabyte, which shell arithmetic refuses.
more() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f", a - b }'; }

printf 'Seconds until the list is on screen (whole process) and of the UI thread, resident MB after the step;\n'
printf 'median of %s pairs, each beside the 9-program PC of the same pairs\n\n' "$runs"
printf '%-14s %6s %18s %18s %16s\n' "step" "N" "on screen" "UI thread" "resident"
for label in start startup.open startup.key startup.clear startup.end startup.back startup.wheel \
    apps.open apps.all apps.end apps.back apps.wheel; do
    for n in "${sizes[@]}"; do
        b_shown=$(figure "base$n" "$label" 3) b_ui=$(figure "base$n" "$label" 4) b_mb=$(figure "base$n" "$label" 5)
        shown=$(figure "n$n" "$label" 3) ui=$(figure "n$n" "$label" 4) mb=$(figure "n$n" "$label" 5)
        if [ "$label" = start ]; then
            printf '%-14s %6s %18s %18s %6s MB %6s\n' "$label" "$n" - - "$mb" "$(more "$mb" "$b_mb")"
            continue
        fi
        printf '%-14s %6s %7.3f s %7s %7.3f s %7s %6s MB %6s\n' "$label" "$n" "$shown" \
            "$(ratio "$shown" "$b_shown")" "$ui" "$(ratio "$ui" "$b_ui")" "$mb" "$(more "$mb" "$b_mb")"
    done
done

#!/usr/bin/env bash
# Long lists: the real window under Xvfb on simulated PCs that hold 9 (the profile's own), 250, 1,000 and
# 2,000 startup programs, and one with 1,000 more updates. For each it reports the UI thread's processor
# time (utime + stime of /proc/PID/task/PID/stat) to open the Startup apps page, to apply one search
# keystroke and to clear it again, and for the updates PC to open Apps & updates and to show all
# updates; then the program's resident memory. Each figure is the median of RUNS starts (3 by default),
# the PCs taken in turn within each run, and is also given as a ratio to the 9-program PC of the same run.
#   usage: bench/long_lists.sh [BUILD_DIR] [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:-build/linux}
runs=${2:-3}
program=$(realpath "$build/bin/kestrune")
driver=$(realpath "$build/bin/kes-driver")
command -v Xvfb > /dev/null && command -v xdotool > /dev/null || {
    echo "Xvfb or xdotool is missing"
    exit 1
}
make_work
tick=$(getconf CLK_TCK)

start_xvfb
unset LOCALAPPDATA USERPROFILE

# A simulated PC in $work/NAME with STARTUP more Run entries and UPDATES more apps with a newer version;
# every added program exists and says who made it. Usage: make_pc NAME STARTUP UPDATES.
make_pc() {
    local root=$work/$1
    mkdir -p -m 700 "$root/run"
    KESTRUNE_SIM_ROOT=$root/sim XDG_RUNTIME_DIR=$root/run "$driver" log INFO "long lists benchmark" > /dev/null
    python3 - "$root/sim" "$2" "$3" << 'PY'
import json, os, sys
sim, startup, updates = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
path = os.path.join(sim, "state.json")
with open(path, encoding="utf-8-sig") as file:
    state = json.load(file)
run = state["registry"]["HKCU"]["keys"]["Software"]["keys"]["Microsoft"]["keys"]["Windows"]["keys"][
    "CurrentVersion"]["keys"]["Run"].setdefault("values", {})
words = ["Sync", "Helper", "Updater", "Tray", "Agent", "Launcher", "Monitor", "Assistant"]
for i in range(startup):
    name = f"{words[i % len(words)]} {i:04d}"
    exe = f"C:\\Program Files\\Maker {i % 37:02d}\\{words[i % len(words)].lower()}{i:04d}.exe"
    run[name] = {"type": 1, "data": f"\"{exe}\" /background"}
    state["programs"][exe] = {"description": f"{name} Service", "company": f"Maker {i % 37:02d} Software",
                              "version": "1.0.0.0"}
    host = os.path.join(sim, "C", exe[3:].replace("\\", "/"))
    os.makedirs(os.path.dirname(host), exist_ok=True)
    open(host, "wb").close()
apps = state["apps"]
for i in range(updates):
    package = f"Maker{i % 37:02d}.Tool{i:04d}"
    apps["installed"].append({"name": f"Tool {i:04d}", "id": package, "version": "1.0", "source": "winget"})
    apps["catalog"].append({"name": f"Tool {i:04d}", "id": package, "version": "2.0"})
with open(path + ".new", "w", encoding="utf-8") as file:
    json.dump(state, file, ensure_ascii=False, indent=1)
os.replace(path + ".new", path)
PY
}

pcs=(base s250 s1000 s2000 u1000)
make_pc base 0 0
make_pc s250 250 0
make_pc s1000 1000 0
make_pc s2000 2000 0
make_pc u1000 0 1000

ui_ticks() { awk '{ print $14 + $15 }' "/proc/$1/task/$1/stat"; }
all_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Waits until the whole program (the UI thread and its jobs) has used at most two ticks in QUIET
# tenths of a second (5 unless given); prints the UI thread's ticks then. Usage: settle PID [QUIET].
settle() {
    local pid=$1 wanted=${2:-5} since now quiet=0
    since=$(all_ticks "$pid")
    for _ in $(seq 1200); do
        sleep 0.1
        now=$(all_ticks "$pid")
        if [ $((now - since)) -le 2 ]; then quiet=$((quiet + 1)); else quiet=0; since=$now; fi
        [ "$quiet" -ge "$wanted" ] && break
    done
    ui_ticks "$pid"
}
seconds() { awk -v t="$1" -v k="$tick" 'BEGIN { printf "%.3f", t / k }'; }
# The UI thread's time for one action: ACTION runs once the program is quiet; prints seconds. The
# update check answers from another process, so the wait after opening Apps & updates is longer.
# Usage: timed PID QUIET ACTION...
timed() {
    local pid=$1 quiet=$2 before after
    shift 2
    before=$(settle "$pid")
    "$@"
    after=$(settle "$pid" "$quiet")
    seconds $((after - before))
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# One start on the PC NAME: appends "NAME open key clear MB" (or "NAME open showall - MB") to figures.
one_run() {
    local name=$1 root=$work/$1 pid log
    export KESTRUNE_SIM_ROOT=$root/sim XDG_RUNTIME_DIR=$root/run
    log=$(sim_log "start")
    local shown
    shown=$(grep -c "Window shown in" "$log" 2> /dev/null || true)
    "$program" > "$work/$name.out" 2>&1 &
    pid=$!
    for _ in $(seq 600); do
        [ "$(grep -c "Window shown in" "$log" 2> /dev/null || true)" -gt "${shown:-0}" ] && break
        sleep 0.05
    done
    window=$(xdotool search --sync --limit 1 --pid "$pid" --name '^Kestrune$')
    xdotool windowsize --sync "$window" 1220 800
    settle "$pid" > /dev/null
    if [ "$name" = u1000 ]; then
        local open all
        open=$(timed "$pid" 30 click 120 "$apps_y")
        all=$(timed "$pid" 5 click "$show_all_x" "$show_all_y")
        echo "$name $open $all - $(awk '/VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status")" >> "$work/figures"
    else
        local open key clear
        open=$(timed "$pid" 5 click 120 "$startup_y")
        click "$search_x" "$search_y"
        settle "$pid" > /dev/null
        key=$(timed "$pid" 5 xdotool key 1)
        clear=$(timed "$pid" 5 xdotool key BackSpace)
        echo "$name $open $key $clear $(awk '/VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status")" >> "$work/figures"
    fi
    kill "$pid"
    wait "$pid" 2> /dev/null || true
}

# Where the window is clicked, in its own coordinates at 1220 × 800: the sidebar's Startup apps and
# Apps & updates items, the Startup search field and the "Show all" link under six update rows.
startup_y=148
apps_y=252
search_x=1070
search_y=193
show_all_x=330
show_all_y=614

: > "$work/figures"
for _ in $(seq "$runs"); do
    for name in "${pcs[@]}"; do one_run "$name"; done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/figures" | median; }
read -r b_open b_key b_clear b_mb <<< "$(for c in 2 3 4 5; do column_of base $c; done | tr '\n' ' ')"
# A figure of the 9-program PC below one clock tick counts as one tick in a ratio.
ratio() { awk -v a="$1" -v b="$2" -v k="$tick" 'BEGIN { if (b < 1 / k) b = 1 / k; printf "%.1fx", a / b }'; }
printf 'UI-thread seconds and resident MB, median of %s runs; ratios to the 9-program PC\n' "$runs"
printf '%-22s %14s %14s %14s %16s\n' "PC" "open page" "keystroke" "clear" "resident"
for name in base s250 s1000 s2000; do
    read -r open key clear mb <<< "$(for c in 2 3 4 5; do column_of "$name" $c; done | tr '\n' ' ')"
    label=$([ "$name" = base ] && echo "9 startup programs" || echo "$((${name#s} + 9)) startup programs")
    printf '%-22s %7s %6s %7s %6s %7s %6s %6s MB %+6d\n' "$label" "$open" "$(ratio "$open" "$b_open")" \
        "$key" "$(ratio "$key" "$b_key")" "$clear" "$(ratio "$clear" "$b_clear")" "$mb" $((mb - b_mb))
done
read -r open all _ mb <<< "$(for c in 2 3 4 5; do column_of u1000 $c; done | tr '\n' ' ')"
printf '%-22s open Apps %s s, show all %s s (%s the 9-program PC'"'"'s Startup open), %s MB %+d\n' \
    "1,000 more updates" "$open" "$all" "$(ratio "$all" "$b_open")" "$mb" $((mb - b_mb))

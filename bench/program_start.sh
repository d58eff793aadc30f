#!/usr/bin/env bash
# The program's start beside its floors, the barest Qt Quick window (one rectangle) and the same window
# with one line of text in the program's face and size (bare_window --text, which pays the font set-up
# any window with text pays), in rounds: each program start is followed at once by a start of each
# floor (A B C A B C ...), so the load of this shared machine drifts between rounds, not within one,
# and every figure is the median of RUNS rounds (9 by default) of the round's own ratio or difference.
# Measured: the time from launch to the first-shown record and the resident memory at that moment, under
# the offscreen platform and under Xvfb; and, with a notification area (a private session bus with a
# watcher of notification items), the resident memory two seconds after the program started hidden with
# --background, beside a bare window made but not shown with an icon in the notification area. The Xvfb
# server stays up between starts, as a desktop's does. One warm-up pair first seeds the simulated PC, as
# every later start finds it.
# With EXTRA_FONTS=N the run's home holds N more fonts (add_extra_fonts).
#   usage: [EXTRA_FONTS=N] bench/program_start.sh [BUILD_DIR] [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${1:-build/linux}
runs=${2:-9}
program=$build/bin/kestrune
floor=$build/bin/bare_window
floor_tray=$build/bin/bare_tray
driver=$build/bin/kes-driver
settle=2
make_work
own_sim "start benchmark"
add_extra_fonts

count_in() { grep -c "$2" "$1" 2> /dev/null || true; }

resident_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# Starts COMMAND with its output kept in $work/NAME.out, waits for a new RECORD line in FILE and prints
# the launch moment (microseconds since the epoch) and that line; with HOLD, waits HOLD seconds more and
# prints the resident memory instead. Ends the command.
#   usage: one_start FILE RECORD HOLD COMMAND...
one_start() {
    local file=$1 record=$2 hold=$3 before launched
    shift 3
    before=$(count_in "$file" "$record")
    launched=${EPOCHREALTIME/./}
    "$@" >> "$work/${1##*/}.out" 2>&1 &
    local pid=$!
    for _ in $(seq 600); do
        [ "$(count_in "$file" "$record")" -gt "${before:-0}" ] && break
        sleep 0.05
    done
    if [ "$hold" -gt 0 ]; then
        sleep "$hold"
        resident_mb "$pid"
        echo
    else
        echo "$launched $(grep "$record" "$file" | tail -1)"
    fi
    kill "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null || true
}

# "LAUNCHED STAMP ... Window shown in N ms (...; working set M MB)" as "N SINCE-LAUNCH M": the time from
# the launch to the record's own stamp, to the millisecond. The kernel's process age counts in 10 ms
# ticks, too coarse beside a floor of a few tens of milliseconds.
shown_figures() {
    local launched day time rest shown
    read -r launched day time rest
    shown=$(date -d "$day ${time/,/.}" +%s%3N)
    sed -E 's/.*Window shown in ([0-9]+) ms \([0-9]+ ms since the process started; working set ([0-9.]+) MB\).*/\1 '"$((shown - launched / 1000))"' \2/' <<< "$rest"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Column N of the pairs file, or the pairs' ratio or difference of two columns, as a median.
column() { awk -v n="$1" '{ print $n }' "$work/pairs" | median; }
ratio() { awk -v a="$1" -v b="$2" '$b > 0 { print $a / $b }' "$work/pairs" | median; }
difference() { awk -v a="$1" -v b="$2" '{ print $a - $b }' "$work/pairs" | median; }

# RUNS rounds of first-shown figures; each line "SHOWN SINCE MB", then the same of the bare window and of
# the bare window with text.
measure_shown() {
    local name=$1
    local floor_out="$work/${floor##*/}.out"
    one_start "$log" "Window shown in" 0 "$program" > /dev/null
    one_start "$floor_out" "Window shown in" 0 "$floor" > /dev/null
    one_start "$floor_out" "Window shown in" 0 "$floor" --text > /dev/null
    : > "$work/pairs"
    for _ in $(seq "$runs"); do
        echo "$(one_start "$log" "Window shown in" 0 "$program" | shown_figures)" \
            "$(one_start "$floor_out" "Window shown in" 0 "$floor" | shown_figures)" \
            "$(one_start "$floor_out" "Window shown in" 0 "$floor" --text | shown_figures)" >> "$work/pairs"
    done
    printf '%-10s first frame: program %5s ms since launch, bare window %5s ms: %.2fx, with text %5s ms: %.2fx  (median of %s rounds)\n' \
        "$name" "$(column 2)" "$(column 5)" "$(ratio 2 5)" "$(column 8)" "$(ratio 2 8)" "$runs"
    printf '%-10s resident at the first frame: program %6s MB, bare window %6s MB: %+.1f MB, with text %6s MB: %+.1f MB\n' \
        "$name" "$(column 3)" "$(column 6)" "$(difference 3 6)" "$(column 9)" "$(difference 3 9)"
}

# RUNS pairs of resident figures started hidden; each line "MB FLOOR-MB".
measure_background() {
    local floor_out="$work/${floor_tray##*/}.out" record="Started in the notification area"
    "$driver" settings set auto_free_memory true > /dev/null
    one_start "$log" "$record" 0 "$program" --background > /dev/null
    : > "$work/pairs"
    for _ in $(seq "$runs"); do
        echo "$(one_start "$log" "$record" "$settle" "$program" --background)" \
            "$(one_start "$floor_out" "$record" "$settle" "$floor_tray" --background)" >> "$work/pairs"
    done
    "$driver" settings set auto_free_memory false > /dev/null
    printf '%-10s resident %ss after starting hidden (--background): program %6s MB, bare window %6s MB: %+.1f MB\n' \
        Xvfb "$settle" "$(column 1)" "$(column 2)" "$(difference 1 2)"
}

QT_QPA_PLATFORM=offscreen measure_shown offscreen
if ! command -v Xvfb > /dev/null; then
    echo "Xvfb       not installed; the Xvfb and --background figures are skipped"
    exit 0
fi
start_xvfb
measure_shown Xvfb
if ! start_tray_host; then
    echo "Xvfb       no notification area (dbus-daemon or the tray watcher missing); the --background figures are skipped"
    exit 0
fi
measure_background

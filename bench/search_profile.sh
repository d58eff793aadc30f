#!/usr/bin/env bash
# Where the instructions of a search of Startup apps go, and of its clearing, on simulated PCs with N
# startup programs each (5,000 and 10,000 by default; made as bench/long_lists.sh makes them): the
# program under callgrind, threads kept apart, under Xvfb at 1220 × 800. Once Startup apps is open and
# the program quiet, the collection is switched on, one search keystroke is typed and the profile dumped
# when the program has been quiet for a second; then the search is cleared and dumped the same way.
# Prints the UI thread's instructions of each step, the ratio of each size to the one before, and the
# inclusive instructions of the row models' edits. Instructions, not time: on a shared machine they
# change only with what the program does. Needs valgrind.
#   usage: bench/search_profile.sh [BUILD_DIR] [SIZES...]
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/common.sh"
build=${1:-build/linux}
shift $(($# > 0 ? 1 : 0))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(5000 10000)
driver=$build/bin/kes-driver
for tool in Xvfb xdotool valgrind callgrind_control callgrind_annotate python3; do
    command -v "$tool" > /dev/null || { echo "$tool not installed; skipped"; exit 0; }
done
make_work
start_xvfb

total() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }
# The UI thread's profile of the dump numbered PART of the run in OUT/NAME.
ui_dump() { ls "$1"/"$2".*."$3"-01 2> /dev/null | head -1; }

# own_sim for a simulated PC at ROOT, one for each size.   usage: own_sim_at ROOT MESSAGE
own_sim_at() {
    export KESTRUNE_SIM_ROOT=$1 XDG_RUNTIME_DIR=$1.run HOME=$1.home
    unset LOCALAPPDATA USERPROFILE
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    log=$(sim_log "$2")
}
# One start on N programs: the keystroke's and the clearing's UI-thread profiles in $work/N/.
profile() {
    local n=$1 out=$work/$1
    mkdir -p "$out"
    own_sim_at "$work/sim$n" "search profile"
    python3 "$here/long_pc.py" "$KESTRUNE_SIM_ROOT" "$((n - 9))"
    start_under_callgrind "$out" search
    xdotool windowsize --sync "$window" 1220 800 mousemove 1399 899
    quiet_for 30
    xdotool mousemove --window "$window" 120 148 click 1 mousemove 1399 899
    quiet_for 30
    xdotool mousemove --window "$window" 1070 193 click 1
    quiet_for 10
    callgrind_control -i on "$pid" > /dev/null 2>&1
    xdotool key 1
    quiet_for 10
    callgrind_control -d key "$pid" > /dev/null 2>&1
    xdotool key BackSpace
    quiet_for 10
    callgrind_control -d clear "$pid" > /dev/null 2>&1
    callgrind_control -i off "$pid" > /dev/null 2>&1
    kill "$pid"
    wait "$pid" 2> /dev/null || true
}

for n in "${sizes[@]}"; do profile "$n"; done

printf 'UI thread instructions of one search keystroke and of its clearing, Startup apps\n'
printf '%-7s %6s %12s %8s %14s %14s %14s\n' step N total "vs last" "RowWindow" "row model" "bindings"
for step in 1 2; do
    label=$([ "$step" = 1 ] && echo key || echo clear)
    last=
    for n in "${sizes[@]}"; do
        dump=$(ui_dump "$work/$n" search "$step") || true
        [ -n "$dump" ] || { echo "no profile of $label at $n" >&2; continue; }
        listing=$work/$n.$label.listing
        callgrind_annotate --inclusive=yes --threshold=100 "$dump" > "$listing" 2> /dev/null
        all=$(total "$dump")
        window_cost=$(( $(inclusive "$listing" ':kes::ui::globals::RowWindow::source_(inserted|removed)\(') +
            $(inclusive "$listing" ':kes::ui::globals::RowWindow::refill\(') ))
        model_cost=$(inclusive "$listing" ':kes::ui::globals::RowModel<.*>::merge_rows')
        binding_cost=$(inclusive "$listing" ':QQmlBinding::update\(')
        ratio=-
        [ -z "$last" ] || ratio=$(awk -v a="$all" -v b="$last" 'BEGIN { printf "%.2fx", a / b }')
        printf '%-7s %6s %10.1f M %8s %12.1f M %12.1f M %12.1f M\n' "$label" "$n" \
            "$(echo "$all / 1000000" | bc -l)" "$ratio" "$(echo "$window_cost / 1000000" | bc -l)" \
            "$(echo "$model_cost / 1000000" | bc -l)" "$(echo "$binding_cost / 1000000" | bc -l)"
        last=$all
    done
done

#!/usr/bin/env bash
# Where the UI thread's instructions go on the Home page at rest, for two builds at the same moment: each
# program under callgrind, threads kept apart, on Home under an Xvfb of its own, its collection switched on
# once the page has settled and off SECONDS later (20 by default). The processor load both read follows one
# made-up curve rather than this machine's, started again as the collection starts, so the dial moves
# alike in either and from one run to the next: the script runs itself in a user, mount and process
# namespace of its own, where the readings are files it rewrites ten times a second (bench/made_up_pc.py). LOAD is that curve: "curve", a busy
# machine's swing (the default), or "quiet", a machine at rest. PAGES is "fresh" (the default), Home as
# the program starts, or "visited": each page opened from the sidebar first, then Home again. Prints per build the UI thread's
# instructions in all and a second, the frames drawn and the sweeps given to the dial's layers, and the
# inclusive share of each named cost; with KES_HOME_PROFILE_KEEP=PREFIX the two UI-thread profiles stay
# as PREFIX.0 and PREFIX.1. Needs valgrind, unshare and python3.
#   usage: bench/home_profile.sh BUILD_A BUILD_B [SECONDS] [LOAD] [PAGES]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
own_namespace "$@"
usage="usage: bench/home_profile.sh BUILD_A BUILD_B [SECONDS] [LOAD] [PAGES]"
builds=("${1:?$usage}" "${2:?$usage}")
seconds=${3:-20}
load=${4:-curve}
pages=${5:-fresh}
case $load in curve | quiet) ;; *) echo "$usage" >&2; exit 2 ;; esac
case $pages in fresh | visited) ;; *) echo "$usage" >&2; exit 2 ;; esac
for tool in Xvfb xdotool valgrind callgrind_control python3; do
    command -v "$tool" > /dev/null || { echo "$tool not installed; skipped"; exit 0; }
done
make_work
made_up_load

# Runs build $1 as program number $2 on a display and a simulated PC of its own; sets pids[$2].
pids=()
start_one() {
    local build=$1 n=$2 display=99
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1400x900x24 -nolisten tcp -noreset > /dev/null 2>&1 &
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    mkdir -p -m 700 "$work/$n/run" "$work/$n/home"
    (
        export DISPLAY=":$display" QT_QPA_PLATFORM=xcb KESTRUNE_SIM_ROOT=$work/$n/sim
        export XDG_RUNTIME_DIR=$work/$n/run HOME=$work/$n/home
        unset LOCALAPPDATA USERPROFILE
        driver=$build/bin/kes-driver
        sim_log "home profile" > "$work/$n/log"
        exec valgrind --tool=callgrind --separate-threads=yes --instr-atstart=no \
            --callgrind-out-file="$work/$n/home.%p" "$build/bin/kestrune" > "$work/$n/program.out" 2>&1
    ) &
    pids[n]=$!
    displays[n]=$display
}
displays=()
start_one "${builds[0]}" 0
start_one "${builds[1]}" 1
for n in 0 1; do
    for _ in $(seq 2400); do
        grep -q "Window shown in" "$(cat "$work/$n/log")" 2> /dev/null && break
        kill -0 "${pids[n]}" 2> /dev/null || { echo "program $n ended before its window showed" >&2; exit 1; }
        sleep 0.1
    done
    window=$(DISPLAY=":${displays[n]}" xdotool search --sync --pid "${pids[n]}" --onlyvisible --name Kestrune | head -1)
    DISPLAY=":${displays[n]}" xdotool windowmove --sync "$window" 0 0 mousemove 1399 899
done
# The sidebar's entries at the first window's size: Startup apps, Live monitor, Apps, Fix-it, Advanced,
# then Home. A page takes a few seconds to be made under callgrind.
if [ "$pages" = visited ]; then
    for y in 148 200 252 304 620 96; do
        for n in 0 1; do DISPLAY=":${displays[n]}" xdotool mousemove 128 "$y" click 1 mousemove 1399 899; done
        sleep 8
    done
fi
sleep 10
set_load "$load"
for n in 0 1; do callgrind_control -i on "${pids[n]}" > /dev/null; done
sleep "$seconds"
for n in 0 1; do
    callgrind_control -d "${pids[n]}" > /dev/null
    callgrind_control -i off "${pids[n]}" > /dev/null
done
for n in 0 1; do
    kill "${pids[n]}"
    wait "${pids[n]}" 2> /dev/null || true
done

costs=(
    "the dial's moved tiles found (repaint_moved_parts, mark_moved_tiles)" ':kes::ui::globals::GaugeArcTiles::(repaint_moved_parts|mark_moved_tiles)\('
    "the dial's tiles made and given to nodes (updatePaintNode)" ':kes::ui::globals::GaugeArcTiles::updatePaintNode\('
    "bindings and handlers run (QQmlBinding::update)" ':QQmlBinding::update\('
    "scene graph sync (updateDirtyNodes)" ':QQuickWindowPrivate::updateDirtyNodes\('
    "  of it texts laid out (QQuickText::updatePaintNode)" ':QQuickText::updatePaintNode\('
    "software renderer (QSGSoftwareRenderer::render)" ':QSGSoftwareRenderer::render\(\)'
    "  of it dirty regions (optimizeRenderList)" ':QSGAbstractSoftwareRenderer::optimizeRenderList\('
    "  of it painting (renderNodes)" ':QSGAbstractSoftwareRenderer::renderNodes\('
    "accessibility (QAccessible::updateAccessibility)" ':QAccessible::updateAccessibility\('
)
for n in 0 1; do
    pid=${pids[n]}
    dump=$(ls "$work/$n"/home."$pid".1-01 2> /dev/null) || { echo "no profile of program $n's UI thread" >&2; exit 1; }
    listing=$work/$n/listing
    callgrind_annotate --inclusive=yes --threshold=100 "$dump" > "$listing" 2> /dev/null
    all=$(awk '/^(summary|totals):/ { print $2; exit }' "$dump")
    frames=$(calls "$dump" 'QSGSoftwareRenderer::render\(\) \(')
    steps=$(calls "$dump" 'GaugeArcTiles::(repaint_moved_parts|mark_moved_tiles)\(.*\(')
    printf '%s: UI thread %.1f M instructions in %s s, %.2f M a second; %s frames, %s layer sweeps\n' \
        "${builds[n]}" "$(echo "$all / 1000000" | bc -l)" "$seconds" "$(echo "$all / 1000000 / $seconds" | bc -l)" \
        "$frames" "$steps"
    set -- "${costs[@]}"
    while [ $# -ge 2 ]; do
        c=$(inclusive "$listing" "$2")
        printf '  %-72s %8.2f M %6.1f %%\n' "$1" "$(echo "$c / 1000000" | bc -l)" "$(echo "100 * $c / $all" | bc -l)"
        shift 2
    done
    if [ -n "${KES_HOME_PROFILE_KEEP:-}" ]; then cp "$dump" "$KES_HOME_PROFILE_KEEP.$n"; fi
done

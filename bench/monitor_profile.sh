#!/usr/bin/env bash
# Where the UI thread's instructions go in the Live monitor's one-second ticks: the program under callgrind,
# with threads kept apart, on the Live monitor page under Xvfb, its collection switched on once the page
# has had its first readings and switched off SECONDS later (20 by default). Prints the UI thread's
# instructions a tick, against the frames drawn in that time, and the inclusive share of each named cost;
# with OUT_DIR the profile stays there for callgrind_annotate. Instructions, not time: on a shared machine
# they change only with what the program does. The readings the program takes are the made-up busy
# machine's of bench/idle_cost.sh (its processor load, programs, disks and networks), their swing
# started again as the collection starts, so the charts and lists move alike from one run to the next.
# The collection starts once the charts hold a full minute, so a tick moves their curves on instead of
# spreading them over more slots. With PEER_BUILD_DIR the peer's program
# is profiled the same way, the two runs taken in turn twice (A B A B), and each figure is printed with
# its ratio to the peer's. Needs valgrind, unshare and python3.
#   usage: bench/monitor_profile.sh [BUILD_DIR] [SECONDS] [OUT_DIR] [PEER_BUILD_DIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
own_namespace "$@"
build=${1:-build/linux}
seconds=${2:-20}
out=${3:-}
peer=${4:-}
driver=$build/bin/kes-driver
make_work
out=${out:-$work}
mkdir -p "$out"
own_sim "monitor profile"
for tool in Xvfb xdotool valgrind callgrind_control python3; do
    command -v "$tool" > /dev/null || { echo "$tool not installed; skipped"; exit 0; }
done
made_up_load
start_xvfb

# Inclusive instructions of the outermost function whose "file:name" line matches REGEX.
costs=(
    "the tick's bridge work (monitor::on_tick)" ':kes::ui::bridge::monitor::on_tick\('
    "  of it the records written (write_page)" ':kes::ui::bridge::monitor::write_page\('
    "  of it the page's records made (page_content)" ':kes::ui::bridge::monitor::page_content\('
    "scene graph sync (updateDirtyNodes)" ':QQuickWindowPrivate::updateDirtyNodes\('
    "  of it the charts painted (ChartPlot::paint)" ':kes::ui::globals::ChartPlot::paint\('
    "  of it texts laid out (QQuickText::updatePaintNode)" ':QQuickText::updatePaintNode\('
    "software renderer (QSGSoftwareRenderer::render)" ':QSGSoftwareRenderer::render\(\)'
    "  of it dirty regions (optimizeRenderList)" ':QSGAbstractSoftwareRenderer::optimizeRenderList\('
    "  of it painting (renderNodes)" ':QSGAbstractSoftwareRenderer::renderNodes\('
)

# Profiles the program of the build folder BUILD as run NAME and writes to $work/NAME.figures its UI
# thread's instructions a tick, its frames, then each named cost's instructions a tick, one a line.
profile() {
    local build=$1 name=$2 dump listing all frames i n
    start_under_callgrind "$out" "$name"
    # The Live monitor's sidebar entry, then the pointer out of the window.
    xdotool mousemove --window "$window" 128 200 click 1 mousemove 1399 899
    # A full minute of readings, and a few seconds more for the page to be drawn at rest.
    sleep 65
    set_load curve
    callgrind_control -i on "$pid" > /dev/null
    sleep "$seconds"
    callgrind_control -d "$pid" > /dev/null
    callgrind_control -i off "$pid" > /dev/null
    kill "$pid"
    wait "$pid" 2> /dev/null || true

    dump=$(ls "$out/$name.$pid".1-01 2> /dev/null) || { echo "no profile of the UI thread" >&2; exit 1; }
    listing=$work/$name.listing
    callgrind_annotate --inclusive=yes --threshold=100 "$dump" > "$listing" 2> /dev/null
    all=$(awk '/^(summary|totals):/ { print $2; exit }' "$dump")
    frames=$(callgrind_annotate --inclusive=yes --tree=calling --threshold=100 "$dump" 2> /dev/null |
        awk '/>   .*QSGSoftwareRenderer::render\(\) \(/ && !n { n = $0; sub(/.*render\(\) \(/, "", n); sub(/x\).*/, "", n); gsub(",", "", n) }
             END { print n + 0 }')
    {
        echo "$all / $seconds" | bc -l
        echo "$frames"
        for ((i = 1; i < ${#costs[@]}; i += 2)); do
            n=$(inclusive "$listing" "${costs[i]}")
            echo "$n / $seconds" | bc -l
        done
    } > "$work/$name.figures"
}

# The figures of run NAME: its instructions a tick, frames and share of each cost; with PEER_NAME, each
# beside the peer run's and their ratio.
report() {
    local name=$1 peer_name=${2:-}
    awk -v seconds="$seconds" -v name="$name" -v has_peer="${peer_name:+1}" '
        BEGIN { split("", labels) }
        FILENAME == ARGV[1] { labels[FNR] = $0; next }
        FILENAME == ARGV[2] { a[FNR] = $1; next }
        { b[FNR] = $1 }
        END {
            printf "%s: UI thread %.2f M instructions a tick, %d frames in %d s", name, a[1] / 1e6, a[2], seconds
            if (has_peer) printf " | peer %.2f M, %d frames | ratio %.2fx", b[1] / 1e6, b[2], a[1] / b[1]
            printf "\n"
            for (i = 3; i in a; i++) {
                printf "  %-52s %7.2f M a tick %6.1f %%", labels[i - 2], a[i] / 1e6, 100 * a[i] / a[1]
                if (has_peer) {
                    printf " | peer %7.2f M", b[i] / 1e6
                    if (b[i] > 0) printf ", ratio %.2fx", a[i] / b[i]
                }
                printf "\n"
            }
        }' <(for ((i = 0; i < ${#costs[@]}; i += 2)); do echo "${costs[i]}"; done) "$work/$name.figures" \
        ${peer_name:+"$work/$peer_name.figures"}
}

if [ -z "$peer" ]; then
    profile "$build" monitor
    report monitor
    exit 0
fi
for round in 1 2; do
    profile "$build" "monitor-$round"
    profile "$peer" "peer-$round"
done
for round in 1 2; do
    report "monitor-$round" "peer-$round"
done

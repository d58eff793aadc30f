#!/usr/bin/env bash
# Where the UI thread's instructions go in the Live monitor's one-second ticks: the program under callgrind,
# with threads kept apart, on the Live monitor page under Xvfb, its collection switched on once the page
# has had its first readings and switched off SECONDS later (20 by default). Prints the UI thread's
# instructions a tick, against the frames drawn in that time, and the inclusive share of each named cost;
# with OUT_DIR the profile stays there for callgrind_annotate. Instructions, not time: on a shared machine
# they change only with what the program does. The processor load the program reads is the made-up
# busy machine's swing of bench/idle_cost.sh, started again as the collection starts, so the charts
# move alike from one run to the next. Needs valgrind, unshare and python3.
#   usage: bench/monitor_profile.sh [BUILD_DIR] [SECONDS] [OUT_DIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
own_namespace "$@"
build=${1:-build/linux}
seconds=${2:-20}
out=${3:-}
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

start_under_callgrind "$out" monitor
# The Live monitor's sidebar entry, then the pointer out of the window.
xdotool mousemove --window "$window" 128 200 click 1 mousemove 1399 899
sleep 15
set_load curve
callgrind_control -i on "$pid" > /dev/null
sleep "$seconds"
callgrind_control -d "$pid" > /dev/null
callgrind_control -i off "$pid" > /dev/null
kill "$pid"
wait "$pid" 2> /dev/null || true

dump=$(ls "$out"/monitor."$pid".1-01 2> /dev/null) || { echo "no profile of the UI thread" >&2; exit 1; }
listing=$work/listing
callgrind_annotate --inclusive=yes --threshold=100 "$dump" > "$listing" 2> /dev/null
all=$(awk '/^(summary|totals):/ { print $2; exit }' "$dump")
frames=$(callgrind_annotate --inclusive=yes --tree=calling --threshold=100 "$dump" 2> /dev/null |
    awk '/>   .*QSGSoftwareRenderer::render\(\) \(/ && !n { n = $0; sub(/.*render\(\) \(/, "", n); sub(/x\).*/, "", n); gsub(",", "", n) }
         END { print n }')
printf 'UI thread over %s s: %.1f M instructions, %.2f M a tick, %s frames drawn\n' "$seconds" \
    "$(echo "$all / 1000000" | bc -l)" "$(echo "$all / 1000000 / $seconds" | bc -l)" "${frames:-?}"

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
while [ ${#costs[@]} -ge 2 ]; do
    n=$(inclusive "$listing" "${costs[1]}")
    printf '  %-52s %7.2f M a tick %6.1f %%\n' "${costs[0]}" "$(echo "$n / 1000000 / $seconds" | bc -l)" \
        "$(echo "100 * $n / $all" | bc -l)"
    costs=("${costs[@]:2}")
done

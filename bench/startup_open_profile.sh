#!/usr/bin/env bash
# Where the instructions of one opening of Startup apps go, for two builds in turn (A B A B), on a
# simulated PC with N startup programs (5,000 by default; made as bench/long_lists.sh makes them): each
# program under callgrind, threads kept apart, under Xvfb at 1220 × 800; the collection is switched on once Home has settled, the sidebar's
# Startup apps is clicked, and the collection is switched off once the whole program has been quiet for
# a second. Prints per run the instructions of the UI thread and of the job thread that read the list,
# and the inclusive share of each named cost, and the frames the UI thread drew, then each pair's ratio
# B / A of the two threads' counts;
# with OUT_DIR the profiles stay there for callgrind_annotate (a folder per run).
# Instructions, not time: on a shared machine they change only with what the program does.
# Needs valgrind.
#   usage: bench/startup_open_profile.sh BUILD_A BUILD_B [N] [OUT_DIR]
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/common.sh"
usage="usage: bench/startup_open_profile.sh BUILD_A BUILD_B [N] [OUT_DIR]"
builds=("${1:?$usage}" "${2:?$usage}")
count=${3:-5000}
keep=${4:-}
for tool in Xvfb xdotool valgrind callgrind_control python3 bc; do
    command -v "$tool" > /dev/null || { echo "$tool not installed; skipped"; exit 0; }
done
make_work
start_xvfb

# One run of build $1 as run $2: sets totals[$2] to "UI-thread job-thread" instructions.
totals=()
profile_run() {
    local build=$1 run=$2
    driver=$build/bin/kes-driver
    out=${keep:+$keep/$run}
    out=${out:-$work/$run}
    mkdir -p "$out" "$work/$run"
    rm -rf "$work/sim" "$work/home" "$work/run"
    own_sim "startup open profile"
    python3 "$here/long_pc.py" "$KESTRUNE_SIM_ROOT" "$((count - 9))"

    start_under_callgrind "$out" open
    xdotool windowsize --sync "$window" 1220 800 mousemove 1399 899

    quiet_for 30
    callgrind_control -i on "$pid" > /dev/null 2>&1
    xdotool mousemove --window "$window" 120 148 click 1 mousemove 1399 899
    quiet_for 10
    callgrind_control -d "$pid" > /dev/null 2>&1
    callgrind_control -i off "$pid" > /dev/null 2>&1
    kill "$pid"
    wait "$pid" 2> /dev/null || true

    total() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }
    ui=$(ls "$out"/open."$pid".1-01 2> /dev/null) || { echo "no profile of the UI thread" >&2; exit 1; }
    # The job thread is the one whose profile holds the provider's listing.
    job=
    for dump in "$out"/open."$pid".1-*; do
        [ "$dump" = "$ui" ] && continue
        # grep reads to the end: with pipefail, one that stops at the first match fails the pipe.
        if callgrind_annotate --inclusive=yes --threshold=100 "$dump" 2> /dev/null |
            grep "CoreStartupProvider::list_entries" > /dev/null; then job=$dump; fi
    done
    printf 'Opening Startup apps with %s programs, run %s: %s\n' "$count" "$run" "$build"
    local counted=()
    for part in ui job; do
        dump=${!part}
        [ -n "$dump" ] || { echo "  no profile of the $part thread"; counted+=(0); continue; }
        listing=$work/$run/$part.listing
        callgrind_annotate --inclusive=yes --threshold=100 "$dump" > "$listing" 2> /dev/null
        all=$(total "$dump")
        counted+=("$all")
        printf '%s thread: %.1f M instructions' "$part" "$(echo "$all / 1000000" | bc -l)"
        # A frame more or less is a few per cent of the UI thread's count: shown, so that a ratio it moves
        # is read as such.
        if [ "$part" = ui ]; then printf ', %s frames' "$(calls "$dump" 'QSGSoftwareRenderer::render\(\) \(')"; fi
        printf '\n'
        if [ "$part" = ui ]; then
            costs=(
                "the list taken in (on_list_loaded)" ':kes::ui::bridge::startup::on_list_loaded\('
                "  of it the page refreshed (refresh_page)" ':kes::ui::bridge::startup::refresh_page\('
                "bindings and handlers run (QQmlBinding::update)" ':QQmlBinding::update\('
                "items made from markup (QQmlObjectCreator::create)" ':QQmlObjectCreator::create\('
                "polish and layout (QQuickWindowPrivate::polishItems)" ':QQuickWindowPrivate::polishItems\('
                "scene graph sync (updateDirtyNodes)" ':QQuickWindowPrivate::updateDirtyNodes\('
                "software renderer (QSGSoftwareRenderer::render)" ':QSGSoftwareRenderer::render\(\)'
                "accessibility (QAccessible::updateAccessibility)" ':QAccessible::updateAccessibility\('
            )
        else
            costs=(
                "the provider's listing (list_entries)" ':CoreStartupProvider::list_entries\('
                "  of it the core's listing (startup::list_entries)" ':kes::startup::list_entries\('
                "  of it the icons (extract_icon_rgba)" ':kes::appicons::extract_icon_rgba\('
            )
        fi
        set -- "${costs[@]}"
        while [ $# -ge 2 ]; do
            c=$(inclusive "$listing" "$2")
            printf '  %-60s %9.2f M %6.1f %%\n' "$1" "$(echo "$c / 1000000" | bc -l)" "$(echo "100 * $c / $all" | bc -l)"
            shift 2
        done
    done
    totals[$run]="${counted[*]}"
}

for run in 0 1 2 3; do profile_run "${builds[$((run % 2))]}" "$run"; done
# B / A of each thread, pair by pair.
for pair in 0 2; do
    read -r ui_a job_a <<< "${totals[$pair]}"
    read -r ui_b job_b <<< "${totals[$((pair + 1))]}"
    ratio() { [ "$1" -gt 0 ] && printf '%.3f' "$(echo "$2 / $1" | bc -l)" || printf 'n/a'; }
    printf 'pair %d: UI thread B / A %s, job thread B / A %s\n' $((pair / 2 + 1)) "$(ratio "$ui_a" "$ui_b")" \
        "$(ratio "$job_a" "$job_b")"
done

#!/usr/bin/env bash
# Runs the suites of `./dev test` (linux, tsan, windows) RUNS times while every core is kept busy, then
# lists each test that failed at least once with the number of runs it failed in.
#   scripts/stress_tests.sh RUNS [WORKERS]   WORKERS: busy processes, one per core unless given
# The load is stress-ng (installed like ./dev's packages when missing), else a shell busy loop per
# worker. Exits 1 when any test failed. Logs: build/stress/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../dev"

runs=${1:-}
workers=${2:-$(nproc)}
if ! [[ "$runs" =~ ^[1-9][0-9]*$ && "$workers" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/stress_tests.sh RUNS [WORKERS]" >&2
    exit 2
fi

install_missing "${PACKAGES_COMMON[@]}" "${PACKAGES_TEST[@]}"
install_npm
runtime_dir
build linux
build windows
build tsan
wine_env

load=()
stop_load() {
    [ ${#load[@]} -eq 0 ] && return 0
    kill "${load[@]}" 2> /dev/null || true
    wait "${load[@]}" 2> /dev/null || true
    load=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM

# Without root or a package source stress-ng may stay missing: the busy loops stand in.
command -v stress-ng > /dev/null || install_missing stress-ng || true
if command -v stress-ng > /dev/null; then
    stress-ng --cpu "$workers" --quiet &
    load+=($!)
else
    for _ in $(seq "$workers"); do
        bash -c 'while :; do :; done' &
        load+=($!)
    done
fi
echo "Load: $workers busy workers ($(command -v stress-ng > /dev/null && echo stress-ng || echo shell loops))"

logs=build/stress
rm -rf "$logs"
mkdir -p "$logs"
# The failures one ctest log names, one a line: each ctest test, then each case its output names
# (GoogleTest's, QTest's and the scripts' own checks).
failures_in() {
    local preset=$1 log=$2
    sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) ([^)]*)$/\1/p' "$log" | sed "s|^|$preset: |"
    sed -n -e 's/^\[  FAILED  \] \([A-Za-z0-9_/]*\.[^ ,]*\).*/\1/p' -e 's/^FAIL!  : \([^(]*([^)]*)\).*/\1/p' \
        -e 's/^FAIL: \(.*\)/\1/p' "$log" | sed "s|^|$preset:   |"
}

started=$SECONDS
for run in $(seq "$runs"); do
    run_started=$SECONDS
    for preset in linux tsan windows; do
        log="$logs/run$run-$preset.log"
        if ctest --preset "$preset" > "$log" 2>&1; then
            echo "Run $run/$runs, $preset: $(grep -m1 'tests passed' "$log")"
            continue
        fi
        echo "Run $run/$runs, $preset: FAILED ($(grep -m1 'tests passed' "$log" || echo "see $log"))"
        found=$(failures_in "$preset" "$log" | sort -u)
        echo "${found:-$preset: ctest itself, see $log}" >> "$logs/failures"
    done
    echo "Run $run/$runs took $((SECONDS - run_started)) s"
done
wineserver -k || true
stop_load
echo "$runs loaded run(s) took $((SECONDS - started)) s"

touch "$logs/failures"
if [ ! -s "$logs/failures" ]; then
    echo "No test failed in $runs run(s)"
    exit 0
fi
echo "Failed at least once (runs failed, of $runs):"
sort "$logs/failures" | uniq -c
exit 1

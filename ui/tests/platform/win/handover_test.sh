#!/usr/bin/env bash
# The hand-over between two processes under Wine: usage PROBE EMULATOR.
set -uo pipefail
probe=$1
emulator=${2:-}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
run() { if [ -n "$emulator" ]; then "$emulator" "$probe" "$@"; else "$probe" "$@"; fi; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wait_for() { for _ in $(seq 600); do grep -q "$2" "$1" 2> /dev/null && return 0; sleep 0.1; done; return 1; }
value_of() { grep "^$2 " "$1" | head -1 | cut -d' ' -f2 | tr -d '\r'; }

# A running copy with its notification-area window gets the show request.
run tray 60 > "$work/tray" 2>&1 &
tray=$!
pids+=($tray)
wait_for "$work/tray" "ready" || fail "tray: not ready [$(cat "$work/tray")]"
run second > "$work/second" 2>&1
[ "$(value_of "$work/second" claim)" == 1 ] || fail "tray: the second copy's claim [$(cat "$work/second")]"
[ "$(value_of "$work/second" found)" == "$(value_of "$work/tray" window)" ] || fail "tray: found another window"
[ "$(value_of "$work/second" activated)" == 1 ] || fail "tray: the show request was not posted"
[ "$(value_of "$work/second" background)" == 0 ] || fail "tray: --background activated the running copy"
wait "$tray"
code=$?
[ "$code" == 0 ] || fail "tray: the running copy ended with $code instead of on the show request"
grep -q "show request" "$work/tray" || fail "tray: no show request received"

# Without one, the second copy finds the main window by its title, class and program.
run window 8 > "$work/window" 2>&1 &
pids+=($!)
wait_for "$work/window" "ready" || fail "window: not ready [$(cat "$work/window")]"
run second > "$work/second" 2>&1
[ "$(value_of "$work/second" found)" == "$(value_of "$work/window" window)" ] ||
    fail "window: not found by enumeration [$(cat "$work/second")]"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "hand-over tests passed"

#!/usr/bin/env bash
# The hand-over between two processes under Wine: usage PROBE EMULATOR.
source "$(dirname "$0")/../../prelude.sh"
probe=$1
emulator=${2:-}
run() { if [ -n "$emulator" ]; then "$emulator" "$probe" "$@"; else "$probe" "$@"; fi; }
value_of() { grep "^$2 " "$1" | head -1 | cut -d' ' -f2 | tr -d '\r'; }

# A running copy with its notification-area window gets the show request.
run tray 60 > "$work/tray" 2>&1 &
tray=$!
pids+=($tray)
wait_for "$work/tray" "ready" 60 || fail "tray: not ready [$(cat "$work/tray")]"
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
run window 120 > "$work/window" 2>&1 &
pids+=($!)
wait_for "$work/window" "ready" 60 || fail "window: not ready [$(cat "$work/window")]"
run second > "$work/second" 2>&1
[ "$(value_of "$work/second" found)" == "$(value_of "$work/window" window)" ] ||
    fail "window: not found by enumeration [$(cat "$work/second")]"

finish "hand-over tests passed"

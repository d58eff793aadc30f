#!/usr/bin/env bash
# Started with Windows: `--background` with automatic release on, on the simulated PC under a virtual
# display whose notification area is a real tray host. Usage PROGRAM; exits 77 (skipped) without
# Xvfb or trayer.
set -uo pipefail
program=$1
driver=$(dirname "$program")/kes-driver
command -v Xvfb > /dev/null && command -v trayer > /dev/null || {
    echo "Xvfb or trayer is missing; skipped"
    exit 77
}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wait_for() { for _ in $(seq 300); do grep -qF -- "$2" "$1" 2> /dev/null && return 0; sleep 0.1; done; return 1; }

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.out" 2>&1 &
pids+=($!)
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
trayer --edge top --align right --widthtype pixel --width 200 --height 32 > "$work/trayer.out" 2>&1 &
pids+=($!)

export KESTRUNE_SIM_ROOT=$work/sim XDG_RUNTIME_DIR=$work/run
unset LOCALAPPDATA USERPROFILE
mkdir -p "$XDG_RUNTIME_DIR"
data_dir=$("$driver" log INFO "background tests" | tr -d '\r')
host() { local p=${1//\\//}; echo "$KESTRUNE_SIM_ROOT/${p:0:1}/${p:3}"; }
app_log=$(host "$data_dir")/app.log
printf '{"auto_free_memory": true}' > "$(host "$data_dir")/ui.json"
# The tray host owns the notification area once its selection exists.
sleep 1

"$program" --background > "$work/first.out" 2>&1 &
first=$!
pids+=($first)
wait_for "$app_log" "Kestrune.automem: Started in the notification area (--background)" ||
    fail "no hidden start [$(cat "$work/first.out"; grep -a "automem\|tray" "$app_log")]"
grep -q "Kestrune.tray: Notification-area icon added" "$app_log" || fail "no icon"
sleep 1
grep -q "Window shown in" "$app_log" && fail "the window was shown"
kill -0 "$first" 2> /dev/null || fail "the hidden program ended"

# A second copy brings the hidden one back.
timeout 20 "$program" > "$work/second.out" 2>&1
[ $? == 0 ] || fail "second copy: exit code"
wait_for "$app_log" "Kestrune.automem: Window shown again" || fail "the hidden window did not come back"
wait_for "$app_log" "Window shown in" || fail "no first-shown record after coming back"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "background start tests passed"

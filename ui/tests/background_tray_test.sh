#!/usr/bin/env bash
# Started with Windows: `--background` with automatic release on, on the simulated PC under a virtual
# display, with a private session bus whose watcher of notification items stands in for the desktop's.
# Usage PROGRAM WATCHER; exits 77 (skipped) without Xvfb or dbus-daemon.
source "$(dirname "$0")/prelude.sh"
program=$1
watcher=$2
command -v Xvfb > /dev/null && command -v dbus-daemon > /dev/null || {
    echo "Xvfb or dbus-daemon is missing; skipped"
    exit 77
}

virtual_display 90
# The bus's socket goes in the work folder, which goes with the script.
dbus-daemon --session --nofork --nopidfile --address="unix:dir=$work" --print-address > "$work/bus.address" \
    2> "$work/bus.out" &
pids+=($!)
for _ in $(seq 600); do [ -s "$work/bus.address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "no session bus [$(cat "$work/bus.out")]"
export DBUS_SESSION_BUS_ADDRESS

# The icon the watcher reads from the item, to be looked at.
mkdir -p "$(dirname "$program")/../screenshots"
icon_png=$(dirname "$program")/../screenshots/tray-icon.png
rm -f "$icon_png"
"$watcher" "$icon_png" > "$work/watcher.out" 2>&1 &
pids+=($!)
wait_for "$work/watcher.out" "watching" || fail "the watcher did not start [$(cat "$work/watcher.out")]"

simulated_pc "$program" "background tests"
printf '{"auto_free_memory": true}' > "$(host "$data_dir")/ui.json"

"$program" --background > "$work/first.out" 2>&1 &
first=$!
pids+=($first)
wait_for "$app_log" "Kestrune.automem: Started in the notification area (--background)" ||
    fail "no hidden start [$(cat "$work/first.out"; grep -a "automem\|tray" "$app_log")]"
wait_for "$app_log" "Kestrune.tray: Notification-area icon added" || fail "no icon [$(grep -a "tray" "$app_log")]"
wait_for "$work/watcher.out" "item org.kde.StatusNotifierItem-$first-1: Kestrune" ||
    fail "the watcher did not read the item [$(cat "$work/watcher.out")]"
[ -s "$icon_png" ] || fail "the watcher saved no icon"
grep -q "Window shown in" "$app_log" && fail "the window was shown"
kill -0 "$first" 2> /dev/null || fail "the hidden program ended"

# A second copy brings the hidden one back.
timeout 120 "$program" > "$work/second.out" 2>&1
[ $? == 0 ] || fail "second copy: exit code"
wait_for "$app_log" "Kestrune.automem: Window shown again" || fail "the hidden window did not come back"
wait_for "$app_log" "Window shown in" || fail "no first-shown record after coming back"

finish "background start tests passed"

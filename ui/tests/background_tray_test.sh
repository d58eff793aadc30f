#!/usr/bin/env bash
# Started with Windows: `--background` with automatic release on, on the simulated PC under a virtual
# display whose notification area is a real tray host. Usage PROGRAM; exits 77 (skipped) without
# Xvfb or trayer.
source "$(dirname "$0")/prelude.sh"
program=$1
command -v Xvfb > /dev/null && command -v trayer > /dev/null || {
    echo "Xvfb or trayer is missing; skipped"
    exit 77
}

# True once a tray host owns the display's notification area (libX11 comes with xdotool).
tray_owned() {
    python3 - << 'PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
display = x11.XOpenDisplay(None)
sys.exit(0 if display and x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)) else 1)
PY
}

virtual_display 90
trayer --edge top --align right --widthtype pixel --width 200 --height 32 > "$work/trayer.out" 2>&1 &
pids+=($!)

simulated_pc "$program" "background tests"
printf '{"auto_free_memory": true}' > "$(host "$data_dir")/ui.json"
for _ in $(seq 600); do tray_owned && break; sleep 0.1; done
tray_owned || fail "the tray host did not take the notification area [$(cat "$work/trayer.out")]"

"$program" --background > "$work/first.out" 2>&1 &
first=$!
pids+=($first)
wait_for "$app_log" "Kestrune.automem: Started in the notification area (--background)" ||
    fail "no hidden start [$(cat "$work/first.out"; grep -a "automem\|tray" "$app_log")]"
grep -q "Kestrune.tray: Notification-area icon added" "$app_log" || fail "no icon"
sleep 1
# The tray host with the program's icon in it, to be looked at.
mkdir -p "$(dirname "$program")/../screenshots"
"$(dirname "$program")/kes-screenshot" "$(dirname "$program")/../screenshots/tray-icon.png" ||
    fail "no screenshot of the tray"
grep -q "Window shown in" "$app_log" && fail "the window was shown"
kill -0 "$first" 2> /dev/null || fail "the hidden program ended"

# A second copy brings the hidden one back.
timeout 120 "$program" > "$work/second.out" 2>&1
[ $? == 0 ] || fail "second copy: exit code"
wait_for "$app_log" "Kestrune.automem: Window shown again" || fail "the hidden window did not come back"
wait_for "$app_log" "Window shown in" || fail "no first-shown record after coming back"

finish "background start tests passed"

# Steps the window benchmarks share; sourced, not run.

# A scratch folder, in $work, removed at exit once every job the benchmark started has ended. The trap
# runs under errexit: a kill with no job left to end must not stop it before the folder goes.
make_work() {
    work=$(mktemp -d)
    trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
}

# A simulated PC of the benchmark's own in $work, with its own runtime folder and home; sets log to the
# program's app.log there, found by logging MESSAGE. Usage: own_sim MESSAGE
own_sim() {
    export KESTRUNE_SIM_ROOT=$work/sim XDG_RUNTIME_DIR=$work/run HOME=$work/home
    unset LOCALAPPDATA USERPROFILE
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    log=$(sim_log "$1")
}

# The app.log of the simulated PC in $KESTRUNE_SIM_ROOT, found by logging MESSAGE there through $driver.
#   usage: log=$(sim_log MESSAGE)
sim_log() {
    local data
    data=$("$driver" log INFO "$1" | tr -d '\r') || return
    data=${data//\\//}
    echo "$KESTRUNE_SIM_ROOT/${data:0:1}/${data:3}/app.log"
}

# Starts Xvfb on the first free display, waits for its socket and points the program at it. Run in the
# benchmark's own shell, so its EXIT trap ends the server with the other jobs. The server stays up
# between clients (-noreset), as a desktop's does: one that resets when its last client leaves makes
# every start pay for the server's own set-up again, which hides part of a start's cost in a ratio.
start_xvfb() {
    local display=99
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1400x900x24 -nolisten tcp -noreset > /dev/null 2>&1 &
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
}

# A notification area on a private session bus: dbus-daemon and the tests' watcher of notification items
# (kes_ui_tray_watcher from $build, else from this tree's build, for a build older than it), which the
# program's icon and Qt's own both register with. Run in the benchmark's own shell, as start_xvfb. Fails
# when dbus-daemon or the watcher is missing.
start_tray_host() {
    local watcher=$build/bin/kes_ui_tray_watcher
    [ -x "$watcher" ] || watcher=$(dirname "${BASH_SOURCE[0]}")/../build/linux/bin/kes_ui_tray_watcher
    command -v dbus-daemon > /dev/null && [ -x "$watcher" ] || return 1
    dbus-daemon --session --nofork --nopidfile --address="unix:dir=$work" --print-address > "$work/bus.address" \
        2> /dev/null &
    for _ in $(seq 100); do [ -s "$work/bus.address" ] && break; sleep 0.1; done
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
    "$watcher" "$work/tray-icon.png" > "$work/watcher.out" 2>&1 &
    for _ in $(seq 100); do grep -q watching "$work/watcher.out" && return 0; sleep 0.1; done
    return 1
}

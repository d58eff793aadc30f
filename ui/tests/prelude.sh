# The common part of the UI process scripts, sourced first: the shared checks and clean-up, and the
# simulated PC.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/test_prelude.sh"

# The simulated PC in a temporary root, with the data folder the driver next to PROGRAM names: sets
# data_dir and app_log. Usage simulated_pc PROGRAM LABEL.
simulated_pc() {
    export KESTRUNE_SIM_ROOT=$work/sim XDG_RUNTIME_DIR=$work/run
    unset LOCALAPPDATA USERPROFILE
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    data_dir=$("$(dirname "$1")/kes-driver" log INFO "$2" | tr -d '\r')
    app_log=$(host "$data_dir")/app.log
}
# A Windows path of the simulated PC as a path in its root.
host() { local p=${1//\\//}; echo "$KESTRUNE_SIM_ROOT/${p:0:1}/${p:3}"; }


# A virtual display on the first free number from FIRST, for the program's window: sets DISPLAY and
# Qt's X11 platform, and waits until the display answers. Usage virtual_display FIRST.
virtual_display() {
    local display=$1
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.out" 2>&1 &
    pids+=($!)
    export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
    for _ in $(seq 600); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
}

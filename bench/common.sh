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

# Starts $build's program under callgrind, threads kept apart and the collection off, its profiles
# named OUT/NAME.<pid>; waits for its window to show (the log's record in $log) and moves it to the
# screen's corner. Sets pid and window. Run in the benchmark's own shell, after own_sim and start_xvfb.
#   usage: start_under_callgrind OUT NAME
start_under_callgrind() {
    valgrind --tool=callgrind --separate-threads=yes --instr-atstart=no --callgrind-out-file="$1/$2.%p" \
        "$build/bin/kestrune" > "$work/program.out" 2>&1 &
    pid=$!
    for _ in $(seq 2400); do
        grep -q "Window shown in" "$log" 2> /dev/null && break
        kill -0 "$pid" 2> /dev/null || { echo "the program ended before its window showed" >&2; exit 1; }
        sleep 0.1
    done
    window=$(xdotool search --sync --pid "$pid" --onlyvisible --name Kestrune | head -1)
    xdotool windowmove --sync "$window" 0 0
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

# Runs the calling script again, with its arguments, in a user, mount and process namespace of its own,
# with a /proc of its own that lists only the benchmark's processes, where made_up_load may lay files
# over what the monitor reads; returns at once when already there. Exits the script when unshare is
# missing.   usage: own_namespace "$@"
own_namespace() {
    [ -n "${KES_BENCH_NAMESPACE:-}" ] && return 0
    command -v unshare > /dev/null || { echo "unshare not installed; skipped"; exit 0; }
    KES_BENCH_NAMESPACE=1 exec unshare --user --map-root-user --mount --pid --fork --mount-proc bash "$0" "$@"
}

# Lays made-up readings over what the monitor reads, so every program the benchmark runs reads the same
# processor load, programs, disks and networks whatever this machine does (bench/made_up_pc.py). The load
# is what set_load last wrote. Run in the benchmark's own shell, after make_work and own_namespace: its
# EXIT trap ends the writer. Needs python3.
made_up_load() {
    set_load curve
    python3 "$(dirname "${BASH_SOURCE[0]}")/made_up_pc.py" "$work" &
    local writer=$!
    for _ in $(seq 200); do
        [ -e "$work/ready" ] && return 0
        kill -0 "$writer" 2> /dev/null || break
        sleep 0.05
    done
    echo "the made-up readings were not laid" >&2
    exit 1
}

# The load made_up_load shows from now on: "curve" (a busy machine's swing) or "quiet" (a machine at
# rest), started again from its beginning, or a fraction from 0 to 1 held flat. Written whole, by a
# rename, for the writer never to read half of it.   usage: set_load curve|quiet|FRACTION
set_load() {
    echo "$1" > "$work/load.next"
    mv "$work/load.next" "$work/load"
}

# Waits until the program $pid has used at most two clock ticks in each of TENTHS tenths of a second in
# a row. Usage: quiet_for TENTHS
quiet_for() {
    local since now quiet=0
    since=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    while [ "$quiet" -lt "$1" ]; do
        sleep 0.1
        now=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
        if [ $((now - since)) -le 2 ]; then quiet=$((quiet + 1)); else quiet=0; fi
        since=$now
    done
}

# Inclusive instructions of the outermost function whose "file:name" line matches REGEX in LISTING, a
# callgrind_annotate --inclusive=yes listing. Usage: inclusive LISTING REGEX
inclusive() {
    awk -v re="$2" '$1 ~ /^[0-9,]+$/ && $0 ~ re { gsub(",", "", $1); if ($1 + 0 > m) m = $1 + 0 } END { print m + 0 }' "$1"
}

# The calls of the function matching REGEX, from the calling tree of DUMP, a callgrind profile.
#   usage: calls DUMP REGEX
calls() {
    callgrind_annotate --inclusive=yes --tree=calling --threshold=100 "$1" 2> /dev/null |
        awk -v re="$2" '$0 ~ ">   " && $0 ~ re && !n { n = $0; sub(/.*\(/, "", n); sub(/x\).*/, "", n); gsub(",", "", n) }
             END { print n + 0 }'
}

# With EXTRA_FONTS=N, N copies of the machine's serif and monospace faces (by family name, so no icon
# font) in the benchmark's home, with the font cache brought up to date for them, as a machine with many
# fonts installed has; the windows draw in none of them. Run after own_sim.
add_extra_fonts() {
    local n=${EXTRA_FONTS:-0} copies=0 face faces
    [ "$n" -gt 0 ] || return 0
    mapfile -t faces < <(fc-list -f '%{family[0]}|%{file}\n' | grep -iE '^[^|]*(serif|mono)' | cut -d'|' -f2 | sort -u)
    [ "${#faces[@]}" -gt 0 ] || { echo "no serif or monospace fonts to copy" >&2; exit 1; }
    mkdir -p "$HOME/.fonts"
    while [ "$copies" -lt "$n" ]; do
        face=${faces[copies % ${#faces[@]}]}
        cp "$face" "$HOME/.fonts/copy$((copies / ${#faces[@]}))-${face##*/}"
        copies=$((copies + 1))
    done
    fc-cache "$HOME/.fonts"
    echo "fonts listed: $(fc-list | wc -l) ($n copies added)"
}

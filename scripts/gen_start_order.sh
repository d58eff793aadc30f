#!/usr/bin/env bash
# Writes cmake/start_order.txt, the functions of the program's own that run from its start to the
# first-shown record, shown and started hidden, as symbol names one a line; then the compiled tables of
# the markup files the start loads; then the functions that run in the few seconds after the record.
# The linux build lays them out in that order at the front of the program's code and data, so the start
# maps a few pages in a row instead of touching pages all over the file. Under callgrind the main thread
# reaches its first frame before the start's background jobs report, which outside it report before:
# their functions follow the first frame's. Runs the program under callgrind on an Xvfb display with
# a notification area (a private session bus with a watcher of notification items), on a simulated PC
# of its own seeded by one start first. A name that no longer exists costs nothing; run this again after
# large changes to what the start does. Needs valgrind, Xvfb, dbus-daemon and the tests' watcher
# (kes_ui_tray_watcher).
#   usage: scripts/gen_start_order.sh [BUILD_DIR]
set -euo pipefail
tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$tree/bench/common.sh"
build=${1:-$tree/build/linux}
program=$(realpath "$build/bin/kestrune")
driver=$build/bin/kes-driver
make_work
own_sim "start order"
start_xvfb
start_tray_host || { echo "no notification area: dbus-daemon or kes_ui_tray_watcher is missing" >&2; exit 1; }

count_in() { grep -c "$2" "$1" 2> /dev/null || true; }

# Runs the program with ARGS until it writes RECORD to its log; under callgrind when NAME is given, which
# dumps its profile to $work/NAME.* on entering the function named by the pattern TRIGGER, and, with
# SETTLE seconds, once more that long after the record.
#   usage: start NAME RECORD TRIGGER SETTLE ARGS...
start() {
    local name=$1 record=$2 trigger=$3 settle=$4 before pid
    shift 4
    before=$(count_in "$log" "$record")
    if [ -n "$name" ]; then
        valgrind --tool=callgrind --demangle=no --dump-before="$trigger" \
            --callgrind-out-file="$work/$name.%p" "$program" "$@" >> "$work/run.out" 2>&1 &
    else
        "$program" "$@" >> "$work/run.out" 2>&1 &
    fi
    pid=$!
    for _ in $(seq 2400); do
        [ "$(count_in "$log" "$record")" -gt "${before:-0}" ] && break
        kill -0 "$pid" 2> /dev/null || { echo "the program ended before its record: $record" >&2; exit 1; }
        sleep 0.05
    done
    for _ in $(seq 200); do
        [ -z "$name" ] || compgen -G "$work/$name.*.1" > /dev/null && break
        sleep 0.05
    done
    if [ "$settle" -gt 0 ]; then
        sleep "$settle"
        callgrind_control --dump "$pid" > /dev/null 2>&1
        for _ in $(seq 200); do compgen -G "$work/$name.*.2" > /dev/null && break; sleep 0.05; done
    fi
    kill "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null || true
}

# The seeding start traces the types the toolkit resolves, which names the markup files the start loads.
QT_LOGGING_RULES="qt.qml.import.debug=true" start "" "Window shown in" "" 0
# Shown, the dump is taken as the first-shown record reads the process's age, and again five seconds
# later; hidden, as the freed memory is returned once the hidden start's record is written.
start shown "Window shown in" '*ms_since_process_created*' 5

# A hidden start stays only while memory is released automatically.
"$driver" settings set auto_free_memory true > /dev/null
start hidden "Started in the notification area" '*return_freed_memory*' 0 --background

# The functions of the program's own file in the dumps given: "ob=" and "fn=" lines name an object and
# a function once, as "(id) name", then by "(id)" alone; "cob=" and "cfn=" share the tables.
#   usage: functions_in DUMP...
functions_in() {
    awk -v program="$program" '
        function entry(line, table,    id, rest) {
            rest = substr(line, index(line, "=") + 1)
            id = rest
            sub(/\).*/, "", id)
            if (index(rest, " ")) table[id] = substr(rest, index(rest, " ") + 1)
            return id
        }
        /^c?ob=/ { id = entry($0, objects); if (/^ob=/) current = objects[id] }
        # A recursive call is named again with its depth after a quote.
        /^c?fn=/ {
            id = entry($0, functions)
            name = functions[id]
            sub(/\047[0-9]+$/, "", name)
            if (/^fn=/ && current == program && name ~ /^[A-Za-z_][A-Za-z0-9_.$]*$/) print name
        }
    ' "$@" | LC_ALL=C sort -u
}

# The compiled form of each markup file the start loads or runs, after the functions: the start reads
# these tables, which lie among those of every other page. A file's code and table are named after its
# path with "/" and "." as "_", as "_0x5f_Kestrune_window_MainWindow_qml".
#   usage: markup_tables FUNCTIONS TRACE
markup_tables() {
    {
        grep -o 'QUrl("qrc:/Kestrune/[^"]*\.qml")' "$2" | sed -E 's|QUrl\("qrc:/(.*)"\)|_0x5f_\1|; s|[/.]|_|g'
        # A mangled name gives the file's name its length first.
        grep -o 'QmlCacheGeneratedCode[0-9]*_0x5f_Kestrune_[A-Za-z0-9_]*' "$1" | awk '{
            match($0, /^QmlCacheGeneratedCode[0-9]+/)
            print substr($0, RLENGTH + 1, substr($0, 22, RLENGTH - 21))
        }'
    } | LC_ALL=C sort -u | awk '{ print "_ZN21QmlCacheGeneratedCode" length($0) $0 "7qmlDataE" }'
}

functions_in "$work"/shown.*.1 "$work"/hidden.*.1 > "$work/first"
functions_in "$work"/shown.*.2 | LC_ALL=C comm -23 - "$work/first" > "$work/settled"
markup_tables "$work/first" "$work/run.out" > "$work/tables"
cat "$work/first" "$work/tables" "$work/settled" > "$tree/cmake/start_order.txt"
echo "$(wc -l < "$tree/cmake/start_order.txt") names in cmake/start_order.txt"

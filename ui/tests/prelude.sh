# The common part of the UI process scripts, sourced first: a work folder, the checks, and the child
# processes the script lists in `pids`, ended with the script.
set -uo pipefail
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
check_eq() { [ "$1" == "$2" ] || fail "$3: expected [$2], got [$1]"; }
# Waits up to SECONDS (30 unless given) for the file to hold the text: usage wait_for FILE TEXT [SECONDS].
wait_for() {
    for _ in $(seq $((${3:-30} * 10))); do grep -qF -- "$2" "$1" 2> /dev/null && return 0; sleep 0.1; done
    return 1
}

# The simulated PC in a temporary root, with the data folder the driver next to PROGRAM names: sets
# data_dir and app_log. Usage simulated_pc PROGRAM LABEL.
simulated_pc() {
    export KESTRUNE_SIM_ROOT=$work/sim XDG_RUNTIME_DIR=$work/run
    unset LOCALAPPDATA USERPROFILE
    mkdir -p "$XDG_RUNTIME_DIR"
    data_dir=$("$(dirname "$1")/kes-driver" log INFO "$2" | tr -d '\r')
    app_log=$(host "$data_dir")/app.log
}
# A Windows path of the simulated PC as a path in its root.
host() { local p=${1//\\//}; echo "$KESTRUNE_SIM_ROOT/${p:0:1}/${p:3}"; }

# The last step: the summary when every check passed, else the count and status 1.
finish() {
    [ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
    echo "$1"
    exit 0
}

# What every end-to-end test script shares, sourced by its own prelude: a work folder, the child
# processes the script lists in `pids` (ended with the script), the checks and the last step.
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
# Waits up to SECONDS (60 unless given) for the file to hold the text: usage wait_for FILE TEXT [SECONDS].
wait_for() {
    for _ in $(seq $((${3:-60} * 10))); do grep -qF -- "$2" "$1" 2> /dev/null && return 0; sleep 0.1; done
    return 1
}

# The last step: the summary when every check passed, else the count and status 1.
finish() {
    [ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
    echo "$1"
    exit 0
}

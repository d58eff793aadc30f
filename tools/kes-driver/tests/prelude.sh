# The common part of the driver's end-to-end scripts, sourced first: usage SCRIPT DRIVER [EMULATOR].
# With an emulator (wine) the driver runs as the Windows build; without one natively.
set -uo pipefail
driver=$1
emulator=${2:-}
work=$(mktemp -d)
pids=()
# Ends the children a script started, then removes the work folder.
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

run() { if [ -n "$emulator" ]; then "$emulator" "$driver" "$@"; else "$driver" "$@"; fi; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_eq() { [ "$1" == "$2" ] || fail "$3: expected [$2], got [$1]"; }
tabbed() { tr -d '\r' | tr '\t' '|'; }
# Waits up to 30 seconds for the file to hold the text.
wait_for() { for _ in $(seq 300); do grep -q "$2" "$1" 2> /dev/null && return 0; sleep 0.1; done; return 1; }

# The last step: the summary when every check passed, else the count and status 1.
finish() {
    [ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
    echo "$1"
    exit 0
}

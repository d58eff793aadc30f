# The common part of the driver's end-to-end scripts, sourced first: usage SCRIPT DRIVER [EMULATOR].
# With an emulator (wine) the driver runs as the Windows build; without one natively.
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/test_prelude.sh"
driver=$1
emulator=${2:-}

run() { if [ -n "$emulator" ]; then "$emulator" "$driver" "$@"; else "$driver" "$@"; fi; }
tabbed() { tr -d '\r' | tr '\t' '|'; }

#!/usr/bin/env bash
# End-to-end checks of kes-driver fixit: usage DRIVER [EMULATOR]. Without an emulator the tools run
# on the simulated PC in a temporary root; under Wine only the harmless ones run, in its prefix.
source "$(dirname "$0")/prelude.sh"

run fixit > /dev/null 2>&1; check_eq $? 2 "fixit: no tool"
run fixit bin icons > /dev/null 2>&1; check_eq $? 2 "fixit: two tools"
run fixit bin --lang fr > /dev/null 2>&1; check_eq $? 2 "fixit: unknown language"
out=$(run fixit GPU 2>&1 | tr -d '\r'); code=$?
check_eq "$code:$out" "1:unknown tool" "fixit: an id in the wrong case"

if [ -n "$emulator" ]; then
    # Wine has no mdsched.exe: the diagnostic is reported missing, and nothing is started.
    out=$(run fixit memtest | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:step 0: Opening Windows Memory Diagnostic…
outcome (bad): Windows Memory Diagnostic isn't available on this PC." "fixit memtest under Wine"
    rm -rf "$work"
    finish "all fixit driver checks passed"
fi

export KESTRUNE_SIM_ROOT=$work/sim
export USERPROFILE='C:\Users\Bob'
unset LOCALAPPDATA
root=$KESTRUNE_SIM_ROOT
local=$root/C/Users/Bob/AppData/Local
# The simulated File Explorer notes its id under the root; end it before the root goes away.
cleanup() {
    [ -f "$root/explorer.pid" ] && kill "$(cat "$root/explorer.pid")" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

out=$(run fixit bin | tr -d '\r'); code=$?
check_eq "$code:$out" "0:step 0: Emptying the Recycle Bin…
outcome (good): Recycle Bin emptied. 58 bytes freed." "fixit bin"
[ -d "$root/C/\$Recycle.Bin" ] || fail "fixit bin: the Recycle Bin folder went away"
check_eq "$(ls -A "$root/C/\$Recycle.Bin" | wc -l)" "0" "fixit bin: the folder is empty"
out=$(run fixit bin --lang pt-BR | tr -d '\r'); code=$?
check_eq "$code:$out" "0:step 0: Esvaziando a Lixeira…
outcome (good): Lixeira vazia." "fixit bin again, in Portuguese"

before=$(cd "$root" && find . -type f ! -name 'state.json*' ! -path './exit-codes/*' ! -name explorer.pid | sort)
out=$(run fixit icons | tr -d '\r'); code=$?
check_eq "$code:$out" "0:step 0: Closing File Explorer…
step 0: Clearing saved icons…
step 0: Starting File Explorer…
outcome (good): Icons cleared. Windows is redrawing them now. If something still looks off, restart your PC." "fixit icons"
after=$(cd "$root" && find . -type f ! -name 'state.json*' ! -path './exit-codes/*' ! -name explorer.pid | sort)
removed=$(comm -23 <(echo "$before") <(echo "$after") | tr '\n' ' ')
check_eq "$removed" "./C/Users/Bob/AppData/Local/IconCache.db ./C/Users/Bob/AppData/Local/Microsoft/Windows/Explorer/iconcache_16.db ./C/Users/Bob/AppData/Local/Microsoft/Windows/Explorer/iconcache_256.db ./C/Users/Bob/AppData/Local/Microsoft/Windows/Explorer/iconcache_32.db ./C/Users/Bob/AppData/Local/Microsoft/Windows/Explorer/iconcache_idx.db " "fixit icons removes the icon cache files"
check_eq "$(comm -13 <(echo "$before") <(echo "$after"))" "" "fixit icons adds no file"
[ -f "$local/Microsoft/Windows/Explorer/thumbcache_256.db" ] || fail "fixit icons: the thumbnail cache went"
[ -f "$root/explorer.pid" ] || fail "fixit icons: File Explorer is not back"

out=$(run fixit explorer | tr -d '\r'); code=$?
check_eq "$code:$out" "0:step 0: Restarting File Explorer…
outcome (good): File Explorer restarted." "fixit explorer"

out=$(run fixit sfc | tr -d '\r'); code=$?
[ $code -eq 0 ] || fail "fixit sfc: exit $code"
steps=$(echo "$out" | grep -c '^step ')
[ "$steps" -ge 100 ] || fail "fixit sfc: only $steps steps"
check_eq "$(echo "$out" | head -n 1)" "step 1: Step 1 of 2: Checking Windows for damage (needs internet)…" "fixit sfc: first step"
check_eq "$(echo "$out" | grep -Fxc 'step 32: Step 1 of 2: Checking Windows for damage… 62%')" "1" "fixit sfc: DISM at 62%"
check_eq "$(echo "$out" | grep -Fxc 'step 63: Step 2 of 2: Checking system files… 25%')" "1" "fixit sfc: sfc at 25%"
check_eq "$(echo "$out" | tail -n 3)" "step 101: Step 2 of 2: Checking system files… 100%
step 101: 
outcome (good): No problems found." "fixit sfc: the end"
numbers=$(echo "$out" | sed -n 's/^step \([0-9]*\):.*/\1/p')
check_eq "$(echo "$numbers" | sort -n -c 2>&1 && echo sorted)" "sorted" "fixit sfc: the steps never go back"

# The checker that cannot start its service still exits 0; that is no success.
python3 - "$root/state.json" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
state.setdefault("repair_tools", {})["sfc_verdict"] = "service"
json.dump(state, open(sys.argv[1], "w"))
PY
out=$(run fixit sfc | tr -d '\r'); code=$?
check_eq "$code:$(echo "$out" | tail -n 2)" "1:outcome (bad): The repair couldn't finish. Restart your PC and try again.
detail: Windows Resource Protection could not start the repair service." "fixit sfc: no repair service"

python3 - "$root/state.json" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
state["repair_tools"].pop("sfc_verdict")
state.setdefault("repair_tools", {})["fail"] = {"netsh int": 1}
json.dump(state, open(sys.argv[1], "w"))
PY
out=$(run fixit internet | tr -d '\r'); code=$?
check_eq "$code:$out" "0:step 1: Clearing saved website addresses…
step 34: Resetting network connections…
step 67: Resetting internet settings…
step 101: 
outcome (warn): Partly done (resetting internet settings didn't work). Restart your PC to apply the rest.
restart: yes" "fixit internet, partly"

out=$(run fixit gpu | tr -d '\r'); code=$?
check_eq "$code:$out" "1:step 0: Restarting the graphics driver…
outcome (bad): Windows blocked the restart signal. Restart your PC instead." "fixit gpu: recorded, never sent"

finish "all fixit driver checks passed"

#!/usr/bin/env bash
# End-to-end checks of the single-instance guard, the job object, the opener and the program's own
# Run value: usage DRIVER [EMULATOR]. With an emulator (wine) against the Wine prefix; without one on
# the simulated PC in a temporary root, with the lock file in a temporary runtime folder.
source "$(dirname "$0")/prelude.sh"

child=$(dirname "$driver")/kes_test_child
if [ -n "$emulator" ]; then
    host_path() { winepath -u "$1" 2> /dev/null; }
    win_path() { winepath -w "$1" 2> /dev/null; }
    child_program=$(win_path "$child.exe")
else
    export KESTRUNE_SIM_ROOT=$work/sim USERPROFILE='C:\Users\Bob' XDG_RUNTIME_DIR=$work/run
    unset LOCALAPPDATA
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" && mkdir -p "$KESTRUNE_SIM_ROOT/C/Tools"
    host_path() { local p=${1//\\//}; echo "$KESTRUNE_SIM_ROOT/${p:0:1}/${p:3}"; }
    win_path() { echo "$1"; } # the test child reads host paths
    cp "$child" "$KESTRUNE_SIM_ROOT/C/Tools/kes_test_child"
    child_program='C:\Tools\kes_test_child'
fi
data_dir=$(run log INFO "instance tests" | tr -d '\r')
app_log=$(host_path "$data_dir")/app.log

# instance hold: the first copy owns the mutex; a second one hands over at once; a relaunched one waits
# for the first to end and then owns it
run instance hold --seconds 8 > "$work/first" 2>&1 &
first_pid=$!
pids+=($first_pid)
wait_for "$work/first" "claim 0" || fail "instance: the first copy did not claim the mutex [$(cat "$work/first")]"
second=$(run instance hold | tr -d '\r'); code=$?
check_eq "$code" 0 "instance: a second copy exits 0"
[[ "$second" == *"claim 1"* ]] || fail "instance: the second copy's claim [$second]"
grep -q "INFO \[MainThread\] kestrune.instance: Another copy is already open; its window wasn't found."$'\r'"$" "$app_log" ||
    fail "instance: no hand-over line"
kill -0 "$first_pid" 2> /dev/null || fail "instance: the first copy ended before the relaunched one started"
relaunched=$(run instance hold --relaunched | tr -d '\r')
[[ "$relaunched" == *"claim 0"* ]] || fail "instance --relaunched: did not own the mutex [$relaunched]"
grep -q "hold ended" "$work/first" || fail "instance --relaunched: owned the mutex while the first copy held it"
wait
pids=()
run instance hold --seconds x > /dev/null 2>&1; check_eq $? 2 "instance: bad --seconds"
run instance grab > /dev/null 2>&1; check_eq $? 2 "instance: unknown action"

# the job object: a child started inside it ends with the driver, a detached one lives on (the child
# sleeps far longer than a loaded machine takes to end the driver)
inside=$work/inside outside=$work/outside
out=$(run instance hold --child "$child_program" sleep:6000 "touch:$(win_path "$inside")" | tr -d '\r')
if [ -n "$emulator" ]; then
    [[ "$out" == *"job: active"* ]] || fail "job: not set up [$out]"
else
    [[ "$out" == *"job: not on this platform"* ]] || fail "job: the stand-in's state [$out]"
fi
[[ "$out" == *"started the child"* ]] || fail "job: the child did not start [$out]"
out=$(run instance hold --detached "$child_program" sleep:8000 "touch:$(win_path "$outside")" | tr -d '\r')
[[ "$out" == *"started detached"* ]] || fail "job: the detached child did not start [$out]"
# Started later and sleeping longer, it writes after the child in the job would have.
wait_for "$outside" x 120 || fail "job: the detached child did not outlive the driver"
if [ -n "$emulator" ]; then
    [ ! -e "$inside" ] || fail "job: the child inside the job outlived the driver"
fi

# open: links trimmed, a bare scheme, other schemes, network paths, quotes and control characters refused
out=$(run open '  HTTPS://Example.com/A  ' --dry-run | tr -d '\r'); code=$?
check_eq "$code" 0 "open: a link"
[[ "$out" =~ ^start\ \"?.*\\explorer\.exe\"?\ HTTPS://Example\.com/A\ \(outside\ the\ job\)$ ]] || fail "open: link [$out]"
for refused in 'https://' 'https:' 'file:///C:/Windows' '\\server\share' '//server/share' 'https://x/"a" /select' \
    $'https://x/\ta' 'notes.txt'; do
    out=$(run open "$refused" --dry-run | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:refused" "open: [$refused]"
done
grep -q "WARNING \[MainThread\] kestrune.system.open: Refused to open \\\\\\\\server\\\\share"$'\r'"$" "$app_log" ||
    fail "open: no refusal line"
out=$(run open "$data_dir" --dry-run | tr -d '\r')
[[ "$out" == "start "*"explorer.exe"*" $data_dir (outside the job)" ]] ||
    fail "open: an existing folder [$out]"
check_eq "$(run open "$data_dir\\missing" --dry-run | tr -d '\r')" refused "open: a missing folder"
long=$(printf 'x%.0s' $(seq 300))
run open "https:$long" --dry-run > /dev/null
logged=$(grep -a "Refused to open https:x" "$app_log" | tail -n 1 | tr -d '\r')
excerpt=${logged#*Refused to open }
check_eq "${#excerpt}" 200 "open: the logged target is cut to 200 characters"
run open > /dev/null 2>&1; check_eq $? 2 "open: no target"

# autostart: the own Run value written, read back, refreshed, switched off by its approval, removed
run autostart remove; check_eq $? 0 "autostart remove of nothing"
check_eq "$(run autostart get | tr -d '\r')" none "autostart: none at first"
check_eq "$(run autostart refresh 'C:\New\app.exe' | tr -d '\r')" unchanged "autostart: refresh never creates"
run autostart set 'D:\Old\app.exe'; check_eq $? 0 "autostart set"
check_eq "$(run autostart get | tr -d '\r')" '"D:\Old\app.exe" --background' "autostart get"
check_eq "$(run autostart refresh 'C:\New\app.exe' | tr -d '\r')" rewritten "autostart refresh to a new path"
check_eq "$(run autostart refresh 'C:\New\app.exe' | tr -d '\r')" unchanged "autostart refresh again"
check_eq "$(run reg get HKCU 'Software\Microsoft\Windows\CurrentVersion\Run' Kestrune | tr -d '\r')" \
    '{"type": 1, "data": "\"C:\\New\\app.exe\" --background"}' "autostart: the Run value"
for bad in '\\server\share\app.exe' 'app.exe' 'C:\App\app.EXE.bak' 'C:\A"b.exe'; do
    out=$(run autostart set "$bad" 2>&1 | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:not written to Run: $bad" "autostart set [$bad]"
done
approval='Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
run reg set HKCU "$approval" Kestrune '{"hex": "030000000000000000000000"}' --type 3
check_eq "$(run autostart get | tr -d '\r')" none "autostart: switched off by its approval"
run autostart set 'C:/App/APP.EXE'; check_eq $? 0 "autostart set with forward slashes"
check_eq "$(run autostart get | tr -d '\r')" '"C:/App/APP.EXE" --background' "autostart: a write switches it on"
run autostart remove; check_eq $? 0 "autostart remove"
check_eq "$(run autostart get | tr -d '\r')" none "autostart: removed"
run reg get HKCU "$approval" Kestrune > /dev/null 2>&1; check_eq $? 1 "autostart: the approval value is gone"
run autostart list > /dev/null 2>&1; check_eq $? 2 "autostart: unknown action"

finish "instance tests passed"

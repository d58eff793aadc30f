#!/usr/bin/env bash
# End-to-end checks of kes-driver: usage DRIVER [EMULATOR]. With an emulator (wine) the driver runs as
# the Windows build against the Wine prefix; without one on the simulated PC in a temporary root.
set -uo pipefail
driver=$1
emulator=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

run() { if [ -n "$emulator" ]; then "$emulator" "$driver" "$@"; else "$driver" "$@"; fi; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_eq() { [ "$1" == "$2" ] || fail "$3: expected [$2], got [$1]"; }

if [ -n "$emulator" ]; then
    profile=$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
    host_path() { winepath -u "$1" 2>/dev/null; }
else
    export KESTRUNE_SIM_ROOT=$work/sim
    export USERPROFILE='C:\Users\Bob'
    unset LOCALAPPDATA
    profile=$USERPROFILE
    host_path() { local p=${1//\\//}; echo "$KESTRUNE_SIM_ROOT/${p:0:1}/${p:3}"; }
fi
upper_profile=$(echo "$profile" | tr '[:lower:]' '[:upper:]')

# log: one scrubbed line per call, ended by CR LF
data_dir=$(run log INFO "Saved $upper_profile\\x.txt" | tr -d '\r')
app_log=$(host_path "$data_dir")/app.log
[ -f "$app_log" ] || fail "log: no app.log at $app_log"
before=$(wc -l < "$app_log")
run log WARNING "Saved $upper_profile\\x.txt" > /dev/null
check_eq "$(($(wc -l < "$app_log") - before))" 2 "log: a start line and the record"
last=$(tail -n 1 "$app_log")
[[ "$last" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3}\ WARNING\ \[MainThread\]\ kestrune\.driver:\ Saved\ %USERPROFILE%\\x\.txt$'\r'$ ]] ||
    fail "log: unexpected line [$last]"
grep -q "INFO \[MainThread\] kestrune.applog: Started Kestrune 2.0.0 | Windows .* | admin: \(yes\|no\) | installed app | C++ | pid [0-9]*"$'\r'"$" "$app_log" ||
    fail "log: no start line"
run log DEBUG x > /dev/null 2> "$work/err"; check_eq $? 2 "log: bad level exits 2"
check_eq "$(wc -l < "$work/err")" 1 "log: one usage line"

# crash.log larger than the limit is emptied at start-up; one of exactly the limit is kept
crash_log=$(host_path "$data_dir")/crash.log
head -c 262145 /dev/zero | tr '\0' 'c' > "$crash_log"
run log INFO x > /dev/null
check_eq "$(stat -c %s "$crash_log")" 0 "crash.log of 262,145 bytes"
head -c 262144 /dev/zero | tr '\0' 'c' > "$crash_log"
run log INFO x > /dev/null
check_eq "$(stat -c %s "$crash_log")" 262144 "crash.log of 262,144 bytes"

# crash: the hook writes its records, the process ends like a panic on the main thread
: > "$crash_log"
run crash > /dev/null 2>&1; check_eq $? 101 "crash: exit code"
grep -q "CRITICAL \[MainThread\] kestrune: Unhandled error in thread MainThread"$'\r'"$" "$app_log" ||
    fail "crash: no CRITICAL record"
grep -q "crash requested from the driver" "$crash_log" || fail "crash: crash.log lacks the message"

# json: canonical form by default, the reader's error and exit 2 on bad input
check_eq "$(echo '[1, 2.0, -0, 1e2, NaN, -Infinity]' | run json | tr -d '\r')" '[1,2.0,0,100.0,NaN,-Infinity]' "json canonical"
check_eq "$(printf '{"b": 1, "a": [true]}' | run json --settings)" $'{\n "b": 1,\n "a": [\n  true\n ]\n}' "json settings"
out=$(printf '[1,]' | run json 2> "$work/err"); code=$?
check_eq "$code" 2 "json: bad input exits 2"
check_eq "$out" "" "json: nothing on stdout for bad input"
check_eq "$(tr -d '\r' < "$work/err")" "expecting value at byte 3" "json: error text"
run json --indent x < /dev/null > /dev/null 2>&1; check_eq $? 2 "json: bad flag"
run > /dev/null 2>&1; check_eq $? 2 "no command"

[ "$failures" -eq 0 ] && echo "driver tests passed"
exit "$failures"

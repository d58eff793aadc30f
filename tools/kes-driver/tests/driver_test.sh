#!/usr/bin/env bash
# End-to-end checks of kes-driver: usage DRIVER [EMULATOR]. With an emulator (wine) the driver runs as
# the Windows build against the Wine prefix; without one on the simulated PC in a temporary root.
source "$(dirname "$0")/prelude.sh"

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

# render, size, date: messages through the formatter and the catalogue, size texts, dates in two zones
check_eq "$(run render --lang pt-BR '{n} core' --plural '{n} cores' n=2)" "2 núcleos" "render: Portuguese plural"
check_eq "$(run render '{n} core' --plural '{n} cores' n=2)" "2 cores" "render: English plural"
check_eq "$(run render '{n} core' --plural '{n} cores' n=1)" "1 core" "render: English singular"
check_eq "$(run render 'Use {{x}} and {n}, {who}' n=1234 who=-x)" "Use {x} and 1,234, -x" "render: arguments"
check_eq "$(run render --lang pt-BR 'Use {{x}} and {n}' n=1234)" "Use {x} and 1.234" "render: text not in the catalogue"
check_eq "$(run render 'Use {{x}}')" "Use {{x}}" "render: no arguments, no escapes"
run render --lang fr x > /dev/null 2>&1; check_eq $? 2 "render: unknown language"
run render '{n} core' --plural '{n} cores' > /dev/null 2>&1; check_eq $? 2 "render: plural without n"
run render x bad-argument > /dev/null 2>&1; check_eq $? 2 "render: argument without a name"
check_eq "$(run size 1572864)" "1.5 MB" "size in English"
check_eq "$(run size 1572864 --lang pt-BR)" "1,5 MB" "size in Portuguese"
check_eq "$(run size 1000 --lang pt-BR)" "1.000 bytes" "size in bytes"
run size 12kb > /dev/null 2>&1; check_eq $? 2 "size: not a number"
# 2025-01-05 21:00 UTC is still the 5th in Sao Paulo and already the 6th in Tokyo; 1500-06-15 02:00 UTC lies
# before the zone functions' range and takes the offset of its nearest instant
check_eq "$(TZ=America/Sao_Paulo run date 1736110800)" "Jan 5, 2025" "date in Sao Paulo"
check_eq "$(TZ=Asia/Tokyo run date 1736110800)" "Jan 6, 2025" "date in Tokyo"
check_eq "$(TZ=Asia/Tokyo run date 1736110800 --lang pt-BR)" "06/01/2025" "date in Tokyo, Portuguese"
check_eq "$(TZ=America/Sao_Paulo run date -14817506400)" "Jun 14, 1500" "date before 1601 in Sao Paulo"
check_eq "$(TZ=Asia/Tokyo run date -14817506400)" "Jun 15, 1500" "date before 1601 in Tokyo"
check_eq "$(run date 1e300)" "" "date out of range"
run date > /dev/null 2>&1; check_eq $? 2 "date: no time"

# reg: values in the codec's JSON form, written by one run and read by the next
reg_key='Software\Kestrune Test'
reg_clean() {
    run reg delete HKCU "$reg_key\\Sub" > /dev/null 2>&1
    for name in V W_expand X_qword Y_string Z; do run reg delete HKCU "$reg_key" "$name" > /dev/null 2>&1; done
    run reg delete HKCU "$reg_key" > /dev/null 2>&1
}
reg_get() { run reg get "$@" | tr -d '\r'; }
reg_clean
run reg set HKCU "$reg_key" V '7'; check_eq $? 0 "reg set"
check_eq "$(reg_get HKCU "$reg_key" V)" '{"type": 4, "data": 7}' "reg get prints the DWORD"
check_eq "$(reg_get HKCU 'SOFTWARE\KESTRUNE TEST' v --view 32)" '{"type": 4, "data": 7}' "reg get: any case, 32-bit view"
if [ -z "$emulator" ]; then
    grep -q '"Kestrune Test"' "$KESTRUNE_SIM_ROOT/state.json" || fail "reg: the simulated PC's state lacks the key"
    check_eq "$(reg_get HKLM 'SOFTWARE\Microsoft\Windows NT\CurrentVersion' CurrentBuild)" '{"type": 1, "data": "22631"}' \
        "reg get: the profile's build"
    run reg set HKLM 'SOFTWARE\Kestrune Test' V 1 2> "$work/err"; check_eq $? 1 "reg set HKLM without admin"
    check_eq "$(tr -d '\r' < "$work/err")" "Access is denied. (os error 5)" "reg set HKLM: error text"
else
    reg_get HKLM 'SOFTWARE\Microsoft\Windows NT\CurrentVersion' CurrentBuild | grep -q '^{"type": 1, "data": "[0-9]*"}$' ||
        fail "reg get: Wine's build"
fi
run reg set HKCU "$reg_key" W_expand '"%TEMP%\\x"' --type 2; check_eq $? 0 "reg set --type 2"
run reg set HKCU "$reg_key" X_qword '4294967296'; check_eq $? 0 "reg set QWORD"
run reg set HKCU "$reg_key" Y_string '"caf\u00e9 \ud800"'; check_eq $? 0 "reg set string with a lone surrogate"
run reg set HKCU "$reg_key\\Sub" Z '["a", "b"]'; check_eq $? 0 "reg set MULTI_SZ"
check_eq "$(reg_get HKCU "$reg_key" Y_string)" '{"type": 1, "data": "caf\u00e9 \ud800"}' "reg get: string kept exactly"
check_eq "$(run reg list HKCU "$reg_key" | tr -d '\r')" 'key "Sub"
value "V" {"type": 4, "data": 7}
value "W_expand" {"type": 2, "data": "%TEMP%\\x"}
value "X_qword" {"type": 11, "data": 4294967296}
value "Y_string" {"type": 1, "data": "caf\u00e9 \ud800"}' "reg list"
export_one=$(run reg export HKCU "$reg_key" | tr -d '\r')
check_eq "$(run reg export HKCU "$reg_key" | tr -d '\r')" "$export_one" "reg export is stable"
check_eq "$(printf '%s' "$export_one" | run json | tr -d '\r')" \
    '{"keys":{"Sub":{"keys":{},"values":{"Z":{"data":["a","b"],"type":7}}}},"values":{"V":{"data":7,"type":4},"W_expand":{"data":"%TEMP%\\x","type":2},"X_qword":{"data":4294967296,"type":11},"Y_string":{"data":"caf\u00e9 \ud800","type":1}}}' \
    "reg export"
check_eq "$(printf '%s\n' "$export_one" | head -n 3)" '{
  "values": {
    "V": {' "reg export: values first, in enumeration order"
run reg set HKCU "$reg_key" V '"x"' --type 4 2> "$work/err"; check_eq $? 1 "reg set: value not fit for the type"
check_eq "$(tr -d '\r' < "$work/err")" "Objects of type 'str' can not be used as this registry value type" "reg set: codec message"
check_eq "$(reg_get HKCU "$reg_key" V)" '{"type": 4, "data": 7}' "reg set: a refused value writes nothing"
run reg set HKCU "$reg_key" V '[1,' > /dev/null 2>&1; check_eq $? 2 "reg set: bad JSON"
run reg get HKCR "$reg_key" V > /dev/null 2>&1; check_eq $? 2 "reg: unknown hive"
run reg get HKCU > /dev/null 2>&1; check_eq $? 2 "reg: missing key"
run reg delete HKCU "$reg_key" > /dev/null 2>&1; check_eq $? 1 "reg delete: a key with a subkey stays"
run reg delete HKCU "$reg_key" V; check_eq $? 0 "reg delete value"
run reg get HKCU "$reg_key" V > /dev/null 2>&1; check_eq $? 1 "reg get of a deleted value"
run reg delete HKCU "$reg_key" V 2> "$work/err"; check_eq $? 1 "reg delete of a missing value"
[ -n "$emulator" ] || check_eq "$(tr -d '\r' < "$work/err")" "The system cannot find the file specified. (os error 2)" \
    "reg delete: error text"
reg_clean
run reg list HKCU "$reg_key" > /dev/null 2>&1; check_eq $? 1 "reg: the key is gone"

# run: a program only by full path; stdout then stderr decoded; the runner's error text on failure
run run powershell.exe > "$work/out" 2> "$work/err"; check_eq $? 1 "run: bare program refused"
check_eq "$(tr -d '\r' < "$work/err")" "refused to run a program without a full path: powershell.exe" "run: refusal text"
check_eq "$(cat "$work/out")" "" "run: nothing started"
run run > /dev/null 2>&1; check_eq $? 2 "run: no program"
if [ -n "$emulator" ]; then
    check_eq "$(run run 'C:\windows\system32\cmd.exe' /c echo hi | tr -d '\r')" $'exit 0\nhi' "run: cmd echo"
else
    tool=$(host_path 'C:\Windows\System32\kes-tool.exe')
    mkdir -p "$(dirname "$tool")"
    printf '#!/bin/sh\nprintf '"'"'caf\\202 %%s\\r\\n'"'"' "$1"\necho warning >&2\nexit 3\n' > "$tool"
    chmod +x "$tool"
    check_eq "$(run run 'C:\Windows\System32\kes-tool.exe' 'a b' | tr -d '\r')" $'exit 3\ncafé a b\nwarning' "run: simulated tool"
    printf '#!/bin/sh\necho started\nsleep 30 &\nsleep 30\n' > "$tool"
    started=$(date +%s)
    run run 'C:\Windows\System32\kes-tool.exe' --timeout 1 > "$work/out" 2> "$work/err"; code=$?
    check_eq "$code" 1 "run --timeout: exit code"
    check_eq "$(cat "$work/err")" "timed out" "run --timeout: error text"
    [ $(($(date +%s) - started)) -lt 15 ] || fail "run --timeout: the limit did not end the run"
    run run 'C:\Windows\System32\missing.exe' 2> "$work/err"; check_eq $? 1 "run: missing program"
    check_eq "$(cat "$work/err")" "The system cannot find the file specified. (os error 2)" "run: missing program text"
fi

# tweaks: the catalogue of a build, its gates and what an optimisation includes
out=$(run tweaks --build 22630 | tr -d '\r')
check_eq "$(echo "$out" | head -n 1)" "build 22630" "tweaks: build line"
check_eq "$(echo "$out" | grep -c $'\t')" 14 "tweaks: fourteen tweaks"
check_eq "$(echo "$out" | grep $'^end_task\t' | cut -f 3)" unavailable "tweaks: end_task below 22631"
check_eq "$(echo "$out" | grep $'^windowed_games\t' | cut -f 3)" available "tweaks: windowed_games from 22000"
check_eq "$(echo "$out" | grep $'^mouse_acceleration\t' | cut -f 5)" "Turned off “Enhance pointer precision” (mouse acceleration)" "tweaks: done text"
check_eq "$(run tweaks --build 19040 | tr -d '\r' | grep '^included without')" \
    "included without a battery: visual_effects responsiveness ads game_mode game_recording power_plan" "tweaks: below 22000"
check_eq "$(run tweaks --build 4294967295 | tr -d '\r' | grep '^included with a')" \
    "included with a battery: visual_effects responsiveness ads game_mode game_recording windowed_games power_ac" \
    "tweaks: every build with a battery"
[[ "$(run tweaks | tr -d '\r' | head -n 1)" =~ ^build\ [0-9]+$ ]] || fail "tweaks: this machine's build"
for bad in "--build" "--build x" "--build 4294967296" "--build -1" "--all"; do
    # shellcheck disable=SC2086
    run tweaks $bad > /dev/null 2>&1; check_eq $? 2 "tweaks $bad"
done

# allow: accepted, refused with the reason, bad JSON
out=$(run allow '{"op": "spi", "set": 4099, "value": false}' | tr -d '\r'); code=$?
check_eq "$code:$out" "0:accepted" "allow: a set code"
out=$(run allow '{"op": "spi", "set": 4098, "value": false}' | tr -d '\r'); code=$?
check_eq "$code" 1 "allow: a get code is refused"
[[ "$out" == refused:* ]] || fail "allow: no reason given [$out]"
startup_op='{"op": "reg", "hive": "HKCU", "path": "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run", "name": "App", "key_existed": true, "existed": true, "type": 3, "value": {"hex": "020000000000000000000000"}}'
run allow "$startup_op" --source startup > /dev/null; check_eq $? 0 "allow: startup value with its source"
run allow "$startup_op" > /dev/null; check_eq $? 1 "allow: startup value without a source"
run allow '{"op": "reg", "hive": "hkcu", "path": "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "name": "HideFileExt", "key_existed": true, "existed": false}' > /dev/null
check_eq $? 1 "allow: hive in small letters"
run allow '{"op": "spi",' > /dev/null 2>&1; check_eq $? 2 "allow: bad JSON"
run allow > /dev/null 2>&1; check_eq $? 2 "allow: no operation"

# settings: "ui.json" written with one-space indent and CR LF; an unknown key keeps its place
settings_file=$(host_path "$data_dir")/ui.json
rm -f "$settings_file"
run settings set language '"pt-BR"' && run settings set sidebar '"compact"'
check_eq "$(od -An -c "$settings_file" | tr -s ' ' | tr -d '\n')" \
    "$(printf '{\r\n "language": "pt-BR",\r\n "sidebar": "compact"\r\n}' | od -An -c | tr -s ' ' | tr -d '\n')" \
    "settings: ui.json byte for byte"
printf '{\r\n "language": "en",\r\n "x": 1,\r\n "sidebar": "wide"\r\n}' > "$settings_file"
run settings set sidebar '"compact"'
check_eq "$(tr -d '\r' < "$settings_file")" $'{\n "language": "en",\n "x": 1,\n "sidebar": "compact"\n}' "settings: unknown key kept"
check_eq "$(run settings get sidebar | tr -d '\r')" '"compact"' "settings get"
run settings get nothing > /dev/null 2>&1; check_eq $? 1 "settings get of a missing key"

# history: entries recorded and listed; a broken log set aside once, with a notice
undo_log=$(host_path "$data_dir")/changes.json
rm -f "$undo_log" "$undo_log".bad-*
id=$(run history record --title "Turned off “fade”" --group tweaks --source optimize --key menu_fade \
    --op '{"op": "spi", "set": 4115, "value": true}' | tr -d '\r')
[[ "$id" =~ ^[0-9a-f]{32}$ ]] || fail "history record: id [$id]"
grep -q '"title": "Turned off \\u201cfade\\u201d",'$'\r' "$undo_log" || fail "history record: layout"
check_eq "$(run history pending --source optimize | tr -d '\r' | grep -c "\"id\":\"$id\"")" 1 "history pending"
check_eq "$(run history pending --source startup | tr -d '\r')" "" "history pending by source"
run history mark-failed "$id"
check_eq "$(run history pending | tr -d '\r')" "" "history mark-failed"
printf '[{"id": ' > "$undo_log"
notice=$(run history pending 2>&1 >/dev/null | tr -d '\r')
[[ "$notice" == *"The old list was kept as changes.json.bad-"* ]] || fail "history: set-aside notice [$notice]"
printf 'not json' > "$undo_log"
run history pending > /dev/null 2>&1
ls "$(host_path "$data_dir")" | grep -q '^changes\.json\.bad-[0-9]\{8\}-[0-9]\{6\}\(-2\)\?$' || fail "history: set-aside names"
check_eq "$(ls "$(host_path "$data_dir")" | grep -c '^changes\.json\.bad-')" 2 "history: two logs set aside"

# elevated, a data folder that is a link is not written through: settings, undo log and logs
if [ -z "$emulator" ]; then
    plain_root=$KESTRUNE_SIM_ROOT
    export KESTRUNE_SIM_ROOT=$work/sim-elevated
    run log INFO "seeding the simulated PC" > /dev/null
    sed -i 's/"is_admin": false/"is_admin": true/' "$KESTRUNE_SIM_ROOT/state.json"
    linked=$(host_path "$data_dir")
    mkdir "$work/elsewhere"
    rm -rf "$linked" && ln -s "$work/elsewhere" "$linked"
    run log INFO "through the link" > /dev/null
    run settings set language '"en"'
    out=$(run history record --title t --group tweaks --source optimize --op '{"op": "spi", "set": 4115, "value": true}' 2>&1)
    check_eq "$?:$(echo "$out" | tr -d '\r')" "1:Your undo list couldn't be opened, so nothing was changed. Something that isn't a file or folder of this app is in the way: $data_dir. Remove it, then try again." \
        "elevated: the undo log is not written through a linked folder"
    check_eq "$(ls -A "$work/elsewhere")" "" "elevated: nothing written into the linked folder"
    export KESTRUNE_SIM_ROOT=$plain_root
fi

# power: the active plan, the plans, the plugged-in mode and processor values; the two power tweaks
balanced=381b4222-f694-41f0-9685-ff5bb260df2e
high=8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c
if [ -z "$emulator" ]; then
    check_eq "$(run power status)" "active scheme: $balanced
schemes: $balanced a1841308-3541-4fab-bc81-f71556f20b4a $high
plugged-in power mode: 00000000-0000-0000-0000-000000000000
processor when plugged in: minimum 5%, maximum 100%" "power status"
    # the simulated powercfg.exe is a script the runner starts; it answers as the real tool does
    powercfg=$(host_path 'C:\Windows\System32\powercfg.exe')
    [ -x "$powercfg" ] || fail "power: no simulated powercfg.exe at $powercfg"
    check_eq "$("$powercfg" /getactivescheme | od -An -c | tr -s ' ' | tr -d '\n')" \
        "$(printf 'Power Scheme GUID: %s  (Balanced)\r\n' $balanced | od -An -c | tr -s ' ' | tr -d '\n')" \
        "power: powercfg /getactivescheme"
    out=$("$powercfg" /setactive 11111111-2222-3333-4444-555555555555 | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:The power scheme, subgroup or setting specified does not exist." "power: unknown plan"

    check_eq "$(run power apply plan)" "changed" "power apply plan"
    check_eq "$(run power status | head -n 1)" "active scheme: $high" "power: high performance active"
    check_eq "$(run history pending --key power_plan --source advanced | tr -d '\r' | grep -c "\"undo\":\[{\"created\":null,\"op\":\"power\",\"previous\":\"$balanced\"}\]")" \
        1 "power: one pending entry naming the previous plan"
    check_eq "$(run power apply plan)" "already as wanted" "power apply plan again"
    out=$(run power apply ac); code=$?
    check_eq "$code:$out" "1:needs administrator rights" "power apply ac without administrator rights"

    # without a high-performance plan to activate or copy, the entry is marked failed and not offered
    "$powercfg" /setactive $balanced && "$powercfg" -delete $high
    before=$(run history pending --key power_plan | grep -c .)
    out=$(run power apply plan); code=$?
    check_eq "$code:$out" "1:refused" "power apply plan with no such plan"
    check_eq "$(run history pending --key power_plan | grep -c .)" "$before" "power: the failed entry is not pending"
    check_eq "$(run power status | head -n 1)" "active scheme: $balanced" "power: the plan stayed"

    # a copy of the program installed on the simulated PC, with no tools beside it, still finds them
    installed=$(host_path 'C:\Program Files\Kestrune')
    mkdir -p "$installed" && cp "$driver" "$installed/kes-driver.exe" && rm "$powercfg"
    check_eq "$("$installed/kes-driver.exe" power status | head -n 1)" "active scheme: $balanced" \
        "power: read by a copy in Program Files"
    grep -qF "exec '$(dirname "$driver")/kes-sim-tool' powercfg" "$powercfg" ||
        fail "power: the copy's powercfg.exe does not start the built tool: $(cat "$powercfg")"
elif [ ! -e "$(host_path 'C:\windows\system32\powercfg.exe')" ]; then
    # Wine has no powercfg.exe: every reading fails, nothing is recorded or changed
    out=$(run power status 2> "$work/err" | tr -d '\r'); code=$?
    check_eq "$code:$(echo "$out" | head -n 2)" "1:active scheme: not readable
schemes: none found" "power status without powercfg.exe"
    check_eq "$(tr -d '\r' < "$work/err")" "The active power scheme could not be read." "power status: error text"
    out=$(run power apply plan | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:refused" "power apply plan without powercfg.exe"
    check_eq "$(run history pending --key power_plan | tr -d '\r')" "" "power: nothing recorded"
fi
run power > /dev/null 2>&1; check_eq $? 2 "power: no subcommand"
run power apply turbo > /dev/null 2>&1; check_eq $? 2 "power apply: unknown tweak"

# tweak: apply then off puts a tweak back; every tweak's state reads as it did before
states_before=$(run tweak states | tr -d '\r')
check_eq "$(echo "$states_before" | grep -c $'^[a-z_]*\tapplies=[01]\ton=[01]\tundoable=[01]\tunreadable=[01]$')" \
    "$(echo "$states_before" | wc -l)" "tweak states: four flags on every line"
check_eq "$(echo "$states_before" | grep $'^file_extensions\t')" \
    $'file_extensions\tapplies=1\ton=0\tundoable=0\tunreadable=0' "tweak states: extensions hidden"
check_eq "$(run tweak apply file_extensions | tr -d '\r')" "changed" "tweak apply"
check_eq "$(run tweak states | tr -d '\r' | grep $'^file_extensions\t')" \
    $'file_extensions\tapplies=1\ton=1\tundoable=1\tunreadable=0' "tweak states after apply"
check_eq "$(run history pending --key file_extensions --source advanced | tr -d '\r' | grep -c '"op":"reg"')" 1 \
    "tweak apply: one pending entry"
check_eq "$(run tweak apply file_extensions | tr -d '\r')" "already as wanted" "tweak apply again"
check_eq "$(run tweak off file_extensions | tr -d '\r')" "undone 1 failed 0 needs_admin 0" "tweak off"
check_eq "$(run tweak states | tr -d '\r')" "$states_before" "tweak states after off"
check_eq "$(run tweak off file_extensions | tr -d '\r')" "undone 0 failed 0 needs_admin 0" "tweak off again"
if [ -z "$emulator" ]; then
    out=$(run tweak apply responsiveness | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:needs administrator rights" "tweak apply without administrator rights"
    check_eq "$(run history pending --key responsiveness | tr -d '\r')" "" "tweak apply: nothing recorded without rights"
    # an entry recorded by another process is replayed only because the allowlist accepts it
    run history record --title t --group gaming --source advanced --key kes_test_power \
        --op '{"op": "power", "previous": "381b4222-f694-41f0-9685-ff5bb260df2e", "created": null}' > /dev/null
    check_eq "$(run tweak off kes_test_power | tr -d '\r')" "undone 1 failed 0 needs_admin 0" "tweak off: power plan"
    run history record --title t --group gaming --source advanced --key kes_test_refused \
        --op '{"op": "spi", "set": 4098, "value": true}' > /dev/null
    out=$(run tweak off kes_test_refused | tr -d '\r'); code=$?
    check_eq "$code:$out" "1:undone 0 failed 1 needs_admin 0" "tweak off: refused by the allowlist"
    check_eq "$(run history pending --key kes_test_refused | grep -c .)" 1 "tweak off: refused entry stays pending"
fi
run tweak apply no_such_tweak > /dev/null 2>&1; check_eq $? 2 "tweak apply: unknown tweak"
out=$(run tweak off no_such_tweak 2>&1 > /dev/null | tr -d '\r'); code=$?
check_eq "$code:$(head -n 1 <<< "$out")" "2:unknown tweak no_such_tweak" "tweak off: unknown tweak"
run tweak states extra > /dev/null 2>&1; check_eq $? 2 "tweak states: extra argument"
run tweak > /dev/null 2>&1; check_eq $? 2 "tweak: no subcommand"

# From a fresh simulated PC, optimize then undo-all leaves its state as it was: unelevated on a desktop,
# and elevated on a laptop, where the HKLM tweaks and the plugged-in power mode are changed too
if [ -z "$emulator" ]; then
    own_root=$KESTRUNE_SIM_ROOT
    for kind in desktop laptop; do
        export KESTRUNE_SIM_ROOT=$work/fresh-$kind
        run tweak states > /dev/null
        if [ "$kind" == laptop ]; then
            python3 - "$KESTRUNE_SIM_ROOT/state.json" <<'PY'
import json, sys
path = sys.argv[1]
state = json.load(open(path, encoding="utf-8"))
state["machine"].update(is_admin=True, has_battery=True)
json.dump(state, open(path, "w", encoding="utf-8"))
PY
        fi
        fresh=$(run json --canonical < "$KESTRUNE_SIM_ROOT/state.json")
        out=$(run optimize | tr -d '\r')
        [[ "$out" =~ applied\ [1-9] ]] || fail "fresh $kind: nothing applied [$out]"
        pending=$(run history pending | tr -d '\r')
        if [ "$kind" == laptop ]; then
            [[ "$pending" == *'"hive":"HKLM"'* ]] || fail "fresh laptop: no HKLM change recorded"
            [[ "$pending" == *'"op":"power_ac_mode"'* ]] || fail "fresh laptop: no plugged-in power change recorded"
        else
            [[ "$pending" != *'"hive":"HKLM"'* ]] || fail "fresh desktop: an HKLM change without administrator rights"
        fi
        run undo-all > /dev/null || fail "fresh $kind: undo-all reported failures"
        [ "$(run json --canonical < "$KESTRUNE_SIM_ROOT/state.json")" == "$fresh" ] ||
            fail "fresh $kind: optimize then undo-all left the simulated PC changed"
    done
    export KESTRUNE_SIM_ROOT=$own_root
fi

# optimize then undo-all puts everything back; a second optimize right after the first applies nothing
if [ -n "$emulator" ]; then
    snapshot() { run reg export HKCU 'Software' | tr -d '\r'; }
else
    snapshot() { run json --canonical < "$KESTRUNE_SIM_ROOT/state.json"; }
fi
# Undo restores a value and the key holding it, not the folders above it. Windows always has those
# folders, a fresh Wine prefix not yet: one round first makes them, as Windows has them.
# junk: the simulated PC's seeded junk is measured and left in place; the optimisation then deletes
# exactly what was measured, and what is younger than a day stays
if [ -z "$emulator" ]; then
    local_host=$(host_path "$profile\\AppData\\Local")
    measure=$(run junk measure | tr -d '\r')
    [[ "$measure" == *"Chrome: 1581056 bytes in 3 files"* ]] || fail "junk measure: Chrome [$measure]"
    [[ "$measure" == *"Windows temporary files: left alone, needs administrator"* ]] || fail "junk measure: admin line"
    [[ "$measure" =~ bytes\ ([0-9]+)\ ·\ files\ ([0-9]+)\ ·\ skipped\ for\ administrator\ ([0-9]+) ]] ||
        fail "junk measure: no totals [$measure]"
    measured=${BASH_REMATCH[1]:-0}
    check_eq "${BASH_REMATCH[2]:-}" 13 "junk measure: files"
    check_eq "${BASH_REMATCH[3]:-}" 6 "junk measure: places skipped for administrator"
    [ -f "$local_host/Temp/setup-4f2a.log" ] || fail "junk measure deleted a file"
    dev=$(run junk measure --dev-caches | tr -d '\r')
    [[ "$dev" == *"Programming caches: 307200 bytes in 1 files"* ]] || fail "junk measure --dev-caches [$dev]"
    root=$(run junk measure --root "$profile\\AppData\\Local\\Temp" | tr -d '\r')
    check_eq "$root" "bytes 633344 · files 3 · skipped for administrator 1" "junk measure --root"
    run junk measure --root "C:\\Nowhere" > /dev/null 2>&1; check_eq $? 1 "junk measure --root: missing folder"
    run junk sweep > /dev/null 2>&1; check_eq $? 2 "junk: unknown subcommand"
    run junk clean --dev-caches > /dev/null 2>&1; check_eq $? 2 "junk clean: measuring flag"
    round=$(run optimize 2>&1 | tr -d '\r')
    [[ "$round" == *"junk freed $measured bytes"* ]] || fail "optimize: junk freed [$round] vs $measured"
    [[ "$round" == *"Cleaned up "*" of junk files"* ]] || fail "optimize: no junk line"
    [ ! -e "$local_host/Temp/setup-4f2a.log" ] || fail "optimize: old temporary file still there"
    [ ! -e "$local_host/Temp/7zS1A2B" ] || fail "optimize: emptied folder still there"
    [ -f "$local_host/Temp/chrome_installer.log" ] || fail "optimize: a file younger than a day went"
    [ -f "$local_host/Packages/MicrosoftTeams_8wekyb3d8bbwe/AC/Temp/session.tmp" ] || fail "optimize: excluded app"
    [ -f "$local_host/npm-cache/_cacache/content-v2/sha512/3a/9f/1c2d" ] || fail "optimize: programming cache"
    check_eq "$(run junk clean | tr -d '\r' | tail -n 1)" "bytes 0 · files 0 · skipped for administrator 6" \
        "junk clean after the optimisation"
else
    run optimize > /dev/null 2>&1
fi
run undo-all > /dev/null 2>&1
before=$(snapshot)
first=$(run optimize | tr -d '\r')
[[ "$first" == *"[6] Done"* ]] || fail "optimize: no final progress step"
[[ "$first" =~ applied\ [1-9] ]] || fail "optimize: nothing applied on the first run [$first]"
second=$(run optimize | tr -d '\r')
[[ "$second" == *"applied 0 "* ]] || fail "optimize: the second run applied something [$second]"
[[ "$second" == *"Already set:"* ]] || fail "optimize: the second run lists nothing already set"
run undo-all > /dev/null || fail "undo-all reported failures"
[ "$(snapshot)" == "$before" ] || fail "optimize then undo-all left the machine changed"
pt=$(run optimize --lang pt-BR | tr -d '\r')
[[ "$pt" == *"[6] Concluído"* ]] || fail "optimize --lang pt-BR: [$(echo "$pt" | tail -n 3)]"
run undo-all > /dev/null
run optimize --bogus > /dev/null 2>&1; check_eq $? 2 "optimize: bad flag"
# The simulated user is no administrator, so its PowerShell makes no restore point (Wine's PowerShell
# is a stub that answers success to everything)
restore=$(run optimize --restore-point | tr -d '\r')
[[ "$restore" == *"[0] Making a safety restore point…"* ]] || fail "optimize --restore-point: no progress step"
if [ -z "$emulator" ]; then
    [[ "$restore" == *"A restore point couldn't be made this time"* ]] || fail "optimize --restore-point: no note"
fi
run undo-all > /dev/null

# jobs demo: the busy answers around three jobs, a job's progress before its outcome, a throw as a panic
demo=$(run jobs demo | tr -d '\r')
[[ "$demo" == "before: jobs running no, changes running 0, non-check running no"$'\n'"started: jobs running yes, changes running 1, non-check running yes"$'\n'* ]] ||
    fail "jobs demo: busy answers [$demo]"
[[ "$demo" == *$'\n'"after: jobs running no, changes running 0, non-check running no" ]] || fail "jobs demo: not idle after"
[[ "$demo" =~ \[0\]\ Step\ 1\ of\ 3.*\[1\]\ Step\ 2\ of\ 3.*\[2\]\ Step\ 3\ of\ 3.*outcome\ demo\.steps:\ Ok\ 3 ]] ||
    fail "jobs demo: progress and outcome out of order [$demo]"
[[ "$demo" == *"outcome demo.throws: Panic the demo job failed on purpose"* ]] || fail "jobs demo: no panic outcome"
[[ "$demo" == *"outcome demo.windows_version: Ok "[0-9]* ]] || fail "jobs demo: no check outcome"
grep -q "ERROR \[job demo.throws\] kestrune.tasks: Background job failed: demo.throws" "$app_log" ||
    fail "jobs demo: no failure record"

finish "driver tests passed"

#!/usr/bin/env bash
# End-to-end checks of kes-driver startup: usage DRIVER [EMULATOR]. Without an emulator the driver
# lists the simulated PC's startup programs in a temporary root; under Wine it lists the prefix's.
source "$(dirname "$0")/prelude.sh"

run startup > /dev/null 2>&1; check_eq $? 2 "startup: no subcommand"
run startup list extra > /dev/null 2>&1; check_eq $? 2 "startup list: extra argument"
run startup set Steam maybe > /dev/null 2>&1; check_eq $? 2 "startup set: neither on nor off"
run startup set > /dev/null 2>&1; check_eq $? 2 "startup set: no name"

if [ -n "$emulator" ]; then
    out=$(run startup list | tabbed); code=$?
    check_eq "$code" 0 "startup list under Wine"
    while IFS= read -r line; do
        [ -z "$line" ] && continue
        [[ "$line" =~ ^(on|off)\|HK(CU|LM)\\(Run|Run32|StartupFolder)\|[^|]+\|[^|]*\|[^|]*\|[^|]*\|(found|missing)$ ]] ||
            fail "startup list under Wine: malformed line [$line]"
    done <<< "$out"

    # A switch goes through the real registry: Windows' own reg tool reads it back.
    run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
    approved_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
    probe=KesSwitchProbe
    approved_value() { "$emulator" reg query "$approved_key" /v "$probe" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$probe *REG_BINARY *//p" | tr 'A-F' 'a-f'; }
    "$emulator" reg add "$run_key" /v "$probe" /d 'C:\windows\notepad.exe' /f > /dev/null 2>&1 || fail "reg add"
    out=$(run startup set "$probe" off | tr -d '\r'); code=$?
    check_eq "$code:$out" "0:$probe is off" "startup set off under Wine"
    [[ "$(approved_value)" =~ ^03000000[0-9a-f]{16}$ ]] || fail "StartupApproved after off: [$(approved_value)]"
    check_eq "$(run startup list | tabbed | grep "|$probe|" | cut -d'|' -f1)" off "listed off under Wine"
    out=$(run startup set "$probe" on | tr -d '\r'); code=$?
    check_eq "$code:$out" "0:$probe is on" "startup set on under Wine"
    check_eq "$(approved_value)" 020000000000000000000000 "StartupApproved after on"
    "$emulator" reg delete "$run_key" /v "$probe" /f > /dev/null 2>&1
    "$emulator" reg delete "$approved_key" /v "$probe" /f > /dev/null 2>&1
    finish "all startup driver checks passed"
fi

export KESTRUNE_SIM_ROOT=$work/sim
unset USERPROFILE APPDATA PROGRAMDATA LOCALAPPDATA
approved='Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved'

expected='on|HKLM\StartupFolder|Greenshot.lnk|Greenshot|Greenshot|C:\Program Files\Greenshot\Greenshot.exe|found
on|HKCU\Run|OneDrive|Microsoft OneDrive|Microsoft Corporation|C:\Users\User\AppData\Local\Microsoft\OneDrive\OneDrive.exe|found
on|HKLM\Run|NvCplDaemon|NVIDIA Display Properties Extension|NVIDIA Corporation|C:\Windows\system32\NvCpl.dll|found
on|HKCU\Run|Spotify|Spotify||C:\Users\User\AppData\Roaming\Spotify\Spotify.exe|missing
on|HKCU\Run|Steam|Steam|Valve Corporation|C:\Program Files (x86)\Steam\steam.exe|found
on|HKLM\Run|SecurityHealth|Windows Security notification icon|Microsoft Corporation|C:\Windows\system32\SecurityHealthSystray.exe|found
off|HKLM\Run32|iTunesHelper|iTunesHelper|Apple Inc.|C:\Program Files\iTunes\iTunesHelper.exe|found
off|HKCU\Run|com.squirrel.Teams.Teams|Microsoft Teams|Microsoft Corporation|C:\Users\User\AppData\Local\Microsoft\Teams\Update.exe|found
off|HKCU\StartupFolder|Zoom.lnk|Zoom Workplace|Zoom Video Communications, Inc.|C:\Users\User\AppData\Roaming\Zoom\bin\Zoom.exe|found'
out=$(run startup list | tabbed); code=$?
check_eq "$code:$out" "0:$expected" "startup list of the simulated PC"

# Switching Steam off in the registry moves it among the entries that are off; the shortcut the user
# removed stays removed on the next run.
run reg set HKCU "$approved\\Run" Steam '{"hex": "030000000000000000000000"}' --type 3 || fail "reg set"
rm "$KESTRUNE_SIM_ROOT/C/Users/User/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup/Zoom.lnk" ||
    fail "no simulated Zoom.lnk"
out=$(run startup list | tabbed | cut -d'|' -f1,3)
check_eq "$out" "on|Greenshot.lnk
on|OneDrive
on|NvCplDaemon
on|Spotify
on|SecurityHealth
off|iTunesHelper
off|com.squirrel.Teams.Teams
off|Steam" "startup list after a switch and a removed shortcut"

# The driver's switch: the value, the list and one undo entry; a name not listed fails.
out=$(run startup set OneDrive off); code=$?
check_eq "$code:$out" "0:OneDrive is off" "startup set off"
out=$(run reg get HKCU "$approved\\Run" OneDrive | tr -d '\r')
[[ "$out" =~ \"hex\":\ \"03000000[0-9a-f]{16}\" ]] || fail "StartupApproved after startup set: [$out]"
check_eq "$(run startup list | tabbed | grep '|OneDrive|' | cut -d'|' -f1)" off "OneDrive listed off"
log=$(find "$KESTRUNE_SIM_ROOT" -name changes.json | head -n 1)
check_eq "$(grep -c '"key": "startup:HKCU:Run:OneDrive"' "$log")" 1 "one undo entry for the switch"
run startup set OneDrive off > /dev/null; check_eq $? 0 "startup set to the state it has"
check_eq "$(grep -c '"source": "startup"' "$log")" 1 "no entry for a switch that changes nothing"
run startup set NoSuchProgram on > /dev/null 2>&1; check_eq $? 1 "startup set of a name not listed"

finish "all startup driver checks passed"
